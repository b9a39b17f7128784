#include "wav/WAVfile.h"

#include "wav/riffchunks.h"

#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor on every early return; the success path closes it itself to see
// whether closing worked.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// One read of exactly size bytes; fewer is a failure. A signal that interrupts the call
// before anything was read is not a failure of the file, so that call is simply repeated.
bool ReadExactly(int fd, void* buffer, size_t size)
{
    ssize_t got;
    do {
        got = ::read(fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(size);
}

bool ReadExactlyAt(int fd, quint64 offset, void* buffer, size_t size)
{
    ssize_t got;
    do {
        got = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(size);
}

quint32 Le32(const uchar* at) { return qFromLittleEndian<quint32>(at); }
quint16 Le16(const uchar* at) { return qFromLittleEndian<quint16>(at); }

bool HasId(const WavHeaderBlock& block, size_t offset, const char (&id)[5])
{
    return std::memcmp(block.Front.data() + offset, id, 4) == 0;
}

const char* const ChannelKinds[4] = {"Unknown", "Mono", "Stereo", "Multichannel"};

} // namespace

bool ReadHeaderBlock(const QByteArray& fileName, WavHeaderBlock& block)
{
    // The 8-bit name goes to the system byte for byte; a name with a NUL in it names no file.
    if (fileName.contains('\0'))
        return false;
    FileDescriptor file(::open(fileName.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0)
        return false;
    if (!ReadExactly(file.get(), block.Front.data(), block.Front.size()))
        return false;
    struct stat info;
    if (::fstat(file.get(), &info) != 0)
        return false;
    const quint64 fileLength = static_cast<quint64>(info.st_size);
    const quint32 fmtSize = Le32(block.Front.data() + 16);
    const quint32 dataSizeAt = fmtSize + 24u; // wraps, as the size may be absurd
    if (dataSizeAt >= fileLength)
        return file.close();

    const quint64 nextChunkAt = quint64(fmtSize) + 20u;
    if (nextChunkAt + 4u != dataSizeAt) {
        // The offset wrapped: there is no chunk header to follow, only the size to read.
        uchar size[4];
        if (!ReadExactlyAt(file.get(), dataSizeAt, size, sizeof size))
            return false;
        block.DataSize = Le32(size);
        return file.close();
    }
    // One read takes the header of the chunk after "fmt "; the usual file ends its reading here.
    const auto readHeader = [&file](quint64 offset, RiffChunkHeader& header) {
        return ReadExactlyAt(file.get(), offset, header.Bytes.data(), header.Bytes.size());
    };
    RiffChunkHeader next;
    if (!readHeader(nextChunkAt, next))
        return false;
    block.DataSize = next.Size();
    if (!IsHeaderValid(block))
        return file.close(); // no WAVE file: nothing to follow
    // LIST, fact, bext or JUNK before the audio: its size is not the audio's.
    const DataChunkSearch data = FindDataChunk(nextChunkAt, next, fileLength, readHeader);
    if (data.ReadFailed)
        return false;
    if (data.DataSize)
        block.DataSize = *data.DataSize;
    return file.close();
}

bool IsHeaderValid(const WavHeaderBlock& block)
{
    return HasId(block, 0, "RIFF") && HasId(block, 8, "WAVE") && HasId(block, 12, "fmt ")
        && Le16(block.Front.data() + 22) != 0;
}

void TWAVfile::Clear()
{
    m_headerValid = false;
    m_fmtChunkSize = 0;
    m_formatTag = 0;
    m_channels = 0;
    m_samplesPerSec = 0;
    m_avgBytesPerSec = 0;
    m_blockAlign = 0;
    m_bitsPerSample = 0;
    m_sampleFrames = 0;
    m_dataOffset = 0;
    m_riffFileSize = 0;
    m_fileName.clear();
}

bool TWAVfile::ReadHeader(const QByteArray& fileName)
{
    Clear();
    WavHeaderBlock block;
    const bool read = ReadHeaderBlock(fileName, block);
    if (!read || !IsHeaderValid(block))
        return read;

    const uchar* front = block.Front.data();
    m_headerValid = true;
    m_fmtChunkSize = Le32(front + 16);
    m_formatTag = Le16(front + 20);
    m_channels = static_cast<quint8>(Le16(front + 22));
    m_samplesPerSec = Le32(front + 24);
    m_avgBytesPerSec = Le32(front + 28);
    m_blockAlign = Le16(front + 32);
    m_bitsPerSample = static_cast<quint8>(Le16(front + 34));
    // Without a block align there is no frame count; the duration then comes from the byte rate.
    m_sampleFrames = m_blockAlign != 0 ? block.DataSize / m_blockAlign : 0;
    m_dataOffset = m_fmtChunkSize + 28u;
    m_riffFileSize = Le32(front + 4) + 8u;
    if (m_riffFileSize < m_dataOffset)
        m_dataOffset = m_riffFileSize;
    m_fileName = fileName;
    return true;
}

QByteArray TWAVfile::ChannelKindText() const
{
    return ChannelKinds[m_channels < 3 ? m_channels : 3];
}

double TWAVfile::DurationSeconds() const
{
    if (!m_headerValid)
        return 0;
    if (m_sampleFrames != 0)
        return m_samplesPerSec != 0 ? double(m_sampleFrames) / double(m_samplesPerSec) : 0;
    return m_avgBytesPerSec != 0 ? double(m_riffFileSize - m_dataOffset) / double(m_avgBytesPerSec) : 0;
}
