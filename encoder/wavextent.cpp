#include "wavextent.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint32_t Be32(const unsigned char* p) { return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
std::uint64_t Le64(const unsigned char* p) { return Le32(p) | std::uint64_t(Le32(p + 4)) << 32; }

bool ReadAt(std::FILE* f, std::int64_t offset, unsigned char* buffer, std::size_t size)
{
    return fseeko(f, offset, SEEK_SET) == 0 && std::fread(buffer, 1, size, f) == size;
}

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
bool ChunksReachEnd(std::FILE* f, std::int64_t offset, std::int64_t fileSize, bool bigEndian)
{
    for (int count = 0; count < 1000; ++count) {
        if (offset == fileSize)
            return count > 0;
        unsigned char header[8];
        if (fileSize - offset < 8 || !ReadAt(f, offset, header, 8) || !IsChunkId(header))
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

WavExtentResult FindWavExtent(const std::string& path, bool readToEof)
{
    WavExtentResult result;
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        result.error = std::strerror(errno);
        return result;
    }
    std::FILE* f = file.get();
    fseeko(f, 0, SEEK_END);
    const std::int64_t fileSize = ftello(f);
    result.extent.fileSize = fileSize;

    unsigned char riff[12];
    if (!ReadAt(f, 0, riff, 12) || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        result.error = "not a WAV file (no RIFF/WAVE header)";
        return result;
    }
    const bool bigEndian = std::memcmp(riff, "RIFX", 4) == 0;
    const bool rf64 = std::memcmp(riff, "RF64", 4) == 0 || std::memcmp(riff, "BW64", 4) == 0;
    if (!bigEndian && !rf64 && std::memcmp(riff, "RIFF", 4) != 0) {
        result.error = "not a WAV file (no RIFF/WAVE header)";
        return result;
    }

    std::int64_t offset = 12;
    std::int64_t rf64DataSize = -1;
    while (true) {
        unsigned char header[8];
        if (!ReadAt(f, offset, header, 8)) {
            result.error = "not a WAV file (no data chunk)";
            return result;
        }
        const std::int64_t size = bigEndian ? Be32(header + 4) : Le32(header + 4);
        if (rf64 && std::memcmp(header, "ds64", 4) == 0) {
            unsigned char ds64[16];
            if (ReadAt(f, offset + 8, ds64, 16))
                rf64DataSize = std::int64_t(Le64(ds64 + 8));
        }
        if (std::memcmp(header, "data", 4) == 0) {
            result.extent.dataOffset = offset + 8;
            result.extent.declaredSize = rf64 && size == 0xFFFFFFFF && rf64DataSize >= 0 ? rf64DataSize : size;
            break;
        }
        offset += 8 + size + (size & 1);
    }

    WavExtent& e = result.extent;
    const std::int64_t declaredEnd = e.dataOffset + e.declaredSize;
    const bool sizeUnknown = e.declaredSize == 0 || (!rf64 && e.declaredSize == 0xFFFFFFFF);
    if (sizeUnknown || declaredEnd >= fileSize) {
        e.audioEnd = fileSize;
    } else if (fileSize - declaredEnd < 8) {
        e.audioEnd = declaredEnd;          // a pad byte or a few stray bytes, no room for a chunk
    } else if (!readToEof) {
        e.audioEnd = declaredEnd;
    } else {
        // The pad byte of an odd-sized chunk is sometimes left out: accept both.
        const bool metadataFollows = ChunksReachEnd(f, declaredEnd + (e.declaredSize & 1), fileSize, bigEndian) ||
                                     ChunksReachEnd(f, declaredEnd, fileSize, bigEndian);
        e.audioEnd = metadataFollows ? declaredEnd : fileSize;
    }
    return result;
}
