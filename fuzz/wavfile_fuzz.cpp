// Feeds arbitrary files to the WAV header reader. Each input is written to a file and read
// back; the reader's fields must match a model built from the bytes it may read (36 at the
// start, then 8-byte chunk headers from fmt size + 20 on), and the thread's read counters must
// show no more than that.
#include "wav/WAVfile.h"
#include "wav/fileinfohint.h"
#include "wav/riffchunks.h"
#include "../tests/wav/wavbytes.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "wavfile_fuzz: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what)
{
    if (!ok)
        Fail(what);
}

const QByteArray& InputPath()
{
    static QTemporaryDir dir;
    static const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("input.wav")));
    return path;
}

void WriteInput(const uint8_t* data, size_t size)
{
    const int fd = ::open(InputPath().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0, "cannot create the input file");
    Check(::write(fd, data, size) == static_cast<ssize_t>(size), "cannot write the input file");
    Check(::close(fd) == 0, "cannot close the input file");
}

quint32 Le32At(const uint8_t* p) { return qFromLittleEndian<quint32>(p); }
quint16 Le16At(const uint8_t* p) { return qFromLittleEndian<quint16>(p); }

// The data size as the reader should find it, worked out on the bytes in memory: the size of
// the chunk after "fmt ", or of the "data" chunk among the first MaxChunksWalked chunks from there.
quint32 ModelDataSize(const uint8_t* data, size_t size)
{
    const quint32 dataSizeAt = Le32At(data + 16) + 24u;
    if (dataSizeAt >= size)
        return 0;
    quint64 at = quint64(Le32At(data + 16)) + 20;
    if (at + 4 != dataSizeAt) // the offset wrapped: the size alone is read
        return Le32At(data + dataSizeAt);
    const quint32 first = Le32At(data + at + 4);
    for (int looked = 1; looked <= MaxChunksWalked && at + 8 <= size; ++looked) {
        const quint32 chunkSize = Le32At(data + at + 4);
        if (std::memcmp(data + at, "data", 4) == 0)
            return chunkSize;
        at += 8 + quint64(chunkSize) + (chunkSize & 1);
    }
    return first;
}

void CheckCleared(const TWAVfile& wav)
{
    Check(!wav.HeaderValid() && wav.FmtChunkSize() == 0 && wav.FormatTag() == 0 && wav.Channels() == 0
              && wav.SamplesPerSec() == 0 && wav.AvgBytesPerSec() == 0 && wav.BlockAlign() == 0
              && wav.BitsPerSample() == 0 && wav.SampleFrames() == 0 && wav.DataOffset() == 0
              && wav.RiffFileSize() == 0 && wav.FileName().isEmpty(),
          "fields not cleared");
    Check(wav.DurationSeconds() == 0 && wav.ChannelKindText() == "Unknown", "cleared reader reports a value");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteInput(data, size);
    const QByteArray& path = InputPath();

    // Reference: what the header says, from the bytes that may be read.
    const quint32 dataSizeAt = size >= 36 ? Le32At(data + 16) + 24u : 0;
    const bool expectRead = size >= 36 && (dataSizeAt >= size || quint64(dataSizeAt) + 4 <= size);
    const bool expectValid = expectRead && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0
        && std::memcmp(data + 12, "fmt ", 4) == 0 && Le16At(data + 22) != 0;

    TWAVfile wav;
    wav.ReadHeader("/nonexistent/previous.wav"); // a reader that has failed before must not matter
    const ReadMeter meter;
    const bool read = wav.ReadHeader(path);
    const ReadMeter::Reads reads = meter.since();
    Check(reads.bytes <= 36 + 8 * MaxChunksWalked && reads.calls <= 1 + MaxChunksWalked,
          "read more than the front and the chunk headers");
    Check(read == expectRead, "result differs from the model");
    Check(wav.HeaderValid() == expectValid, "validity differs from the model");

    if (!expectValid) {
        CheckCleared(wav);
    } else {
        const quint32 dataSize = ModelDataSize(data, size);
        const quint32 fmtSize = Le32At(data + 16);
        const quint16 blockAlign = Le16At(data + 32);
        const quint32 riffFileSize = Le32At(data + 4) + 8u;
        const quint32 dataOffset = qMin(fmtSize + 28u, riffFileSize);
        Check(wav.FmtChunkSize() == fmtSize, "FmtChunkSize");
        Check(wav.FormatTag() == Le16At(data + 20), "FormatTag");
        Check(wav.Channels() == quint8(data[22]), "Channels");
        Check(wav.SamplesPerSec() == Le32At(data + 24), "SamplesPerSec");
        Check(wav.AvgBytesPerSec() == Le32At(data + 28), "AvgBytesPerSec");
        Check(wav.BlockAlign() == blockAlign, "BlockAlign");
        Check(wav.BitsPerSample() == quint8(data[34]), "BitsPerSample");
        Check(wav.SampleFrames() == (blockAlign ? dataSize / blockAlign : 0), "SampleFrames");
        Check(wav.RiffFileSize() == riffFileSize, "RiffFileSize");
        Check(wav.DataOffset() == dataOffset, "DataOffset");
        Check(wav.FileName() == path, "FileName");
        const double seconds = wav.DurationSeconds();
        Check(std::isfinite(seconds) && seconds >= 0 && seconds <= 4294967295.0, "duration out of range");
        const QByteArray kind = wav.ChannelKindText();
        Check(kind == (data[22] == 0 ? "Unknown" : data[22] == 1 ? "Mono" : data[22] == 2 ? "Stereo" : "Multichannel"),
              "ChannelKindText");
    }

    const QString hint = FileInfoHint(wav, QFile::decodeName(path));
    if (!expectValid) {
        Check(hint.isEmpty(), "hint for an unreadable or invalid file");
    } else {
        const QStringList lines = hint.split(QStringLiteral("\r\n"));
        Check(lines.size() == 4 && lines[0].startsWith(QStringLiteral("Channel"))
                  && lines[1].startsWith(QStringLiteral("Bitrate: ")) && lines[1].endsWith(QStringLiteral(" kbps"))
                  && lines[2] == QStringLiteral("Sampling-Rate: %1 hz").arg(Le32At(data + 24))
                  && lines[3].startsWith(QStringLiteral("Duration: ")) && !lines[3].contains(QLatin1Char('-')),
              "hint is not four well-formed lines");
    }
    return 0;
}
