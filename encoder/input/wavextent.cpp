#include "input/wavextent.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint32_t Be32(const unsigned char* p) { return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
std::uint64_t Le64(const unsigned char* p) { return Le32(p) | std::uint64_t(Le32(p + 4)) << 32; }

// Chunks before the data are few in any real file; a file of zeros would
// otherwise be walked eight bytes at a time.
constexpr int kMaxChunksBeforeData = 4096;
constexpr std::size_t kMaxFmtSize = 1024;

bool IsChunkId(const unsigned char* id)
{
    if (id[0] == ' ')
        return false;
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E)
            return false;
    return true;
}

// True when well-formed chunks run from `offset` exactly to the end of the file.
bool ChunksReachEnd(const ReadBytes& read, std::int64_t offset, std::int64_t fileSize, bool bigEndian)
{
    for (int count = 0; count < 1000; ++count) {
        if (offset == fileSize)
            return count > 0;
        unsigned char header[8];
        if (fileSize - offset < 8 || !read(offset, header, 8) || !IsChunkId(header))
            return false;
        const std::int64_t size = bigEndian ? Be32(header + 4) : Le32(header + 4);
        const std::int64_t end = offset + 8 + size;
        if (end > fileSize)
            return false;
        offset = end + ((size & 1) && end < fileSize ? 1 : 0);
    }
    return false;
}

} // namespace

WavExtentResult FindWavExtentIn(const ReadBytes& read, std::int64_t fileSize, bool readToEof)
{
    WavExtentResult result;
    result.extent.fileSize = fileSize;
    unsigned char riff[12];
    if (fileSize < 12 || !read(0, riff, 12) || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        result.error = "not a WAV file (no RIFF/WAVE header)";
        return result;
    }
    const bool bigEndian = std::memcmp(riff, "RIFX", 4) == 0;
    const bool rf64 = std::memcmp(riff, "RF64", 4) == 0 || std::memcmp(riff, "BW64", 4) == 0;
    if (!bigEndian && !rf64 && std::memcmp(riff, "RIFF", 4) != 0) {
        result.error = "not a WAV file (no RIFF/WAVE header)";
        return result;
    }
    result.bigEndian = bigEndian;

    WavExtent& e = result.extent;
    std::int64_t offset = 12;
    std::uint64_t rf64DataSize = 0;
    bool haveRf64Size = false;
    for (int count = 0;; ++count) {
        unsigned char header[8];
        if (count == kMaxChunksBeforeData || offset > fileSize - 8 || !read(offset, header, 8)) {
            result.error = "not a WAV file (no data chunk)";
            return result;
        }
        const std::int64_t size = bigEndian ? Be32(header + 4) : Le32(header + 4);
        if (rf64 && std::memcmp(header, "ds64", 4) == 0) {
            unsigned char ds64[16];
            if (size >= 16 && read(offset + 8, ds64, 16)) {
                rf64DataSize = Le64(ds64 + 8);
                haveRf64Size = true;
            }
        }
        if (std::memcmp(header, "fmt ", 4) == 0 && result.fmt.empty() && size > 0) {
            result.fmt.resize(std::size_t(std::min<std::int64_t>(size, kMaxFmtSize)));
            if (!read(offset + 8, result.fmt.data(), result.fmt.size()))
                result.fmt.clear();
        }
        if (std::memcmp(header, "data", 4) == 0) {
            e.dataOffset = offset + 8;
            e.declaredSize = rf64 && size == 0xFFFFFFFF && haveRf64Size ? rf64DataSize : std::uint64_t(size);
            break;
        }
        offset += 8 + size + (size & 1);
    }
    if (result.fmt.empty()) {
        result.error = "not a WAV file (no format chunk before the data)";
        return result;
    }

    // Compared as unsigned: a 64-bit size may be anything.
    const std::uint64_t room = std::uint64_t(fileSize - e.dataOffset);
    const bool sizeUnknown = e.declaredSize == 0 || (!rf64 && e.declaredSize == 0xFFFFFFFF);
    if (sizeUnknown) {
        e.lengthUnknown = true;
        e.audioEnd = ChunksReachEnd(read, e.dataOffset, fileSize, bigEndian) ? e.dataOffset : fileSize;
        return result;
    }
    if (e.declaredSize >= room) {
        e.audioEnd = fileSize;
        e.cutShort = e.declaredSize > room;
        return result;
    }
    const std::int64_t declaredEnd = e.dataOffset + std::int64_t(e.declaredSize);
    if (fileSize - declaredEnd < 8 || !readToEof) {
        e.audioEnd = declaredEnd;          // a pad byte or a few stray bytes, no room for a chunk
    } else {
        // The pad byte of an odd-sized chunk is sometimes left out: accept both.
        const bool metadataFollows =
            ChunksReachEnd(read, declaredEnd + std::int64_t(e.declaredSize & 1), fileSize, bigEndian) ||
            ChunksReachEnd(read, declaredEnd, fileSize, bigEndian);
        e.audioEnd = metadataFollows ? declaredEnd : fileSize;
    }
    return result;
}

WavExtentResult FindWavExtent(const std::string& path, bool readToEof)
{
    WavExtentResult result;
    // Not blocking: a pipe without a writer must not hang the open.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.error = S_ISDIR(info.st_mode) ? "is a folder, not a file"
                                             : "is not a regular file (pipes and devices cannot be read)";
        close(fd);
        return result;
    }
    const ReadBytes read = [fd](std::int64_t offset, unsigned char* buffer, std::size_t size) {
        while (size > 0) {
            const ssize_t n = pread(fd, buffer, size, offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            buffer += n;
            size -= std::size_t(n);
            offset += n;
        }
        return true;
    };
    result = FindWavExtentIn(read, info.st_size, readToEof);
    close(fd);
    return result;
}
