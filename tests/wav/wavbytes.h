#pragma once
// Builds the bytes of small WAV files for the tests, and counts what the test thread reads.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <fcntl.h>
#include <unistd.h>

inline QByteArray Le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

inline QByteArray Le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// The first 36 bytes of a WAV file: the RIFF header and the fields of the fmt chunk.
// Defaults describe 16-bit stereo PCM at 44100 Hz.
struct WavFront {
    QByteArray riffId = "RIFF";
    quint32 riffSize = 36;
    QByteArray waveId = "WAVE";
    QByteArray fmtId = "fmt ";
    quint32 fmtSize = 16;
    quint16 formatTag = 1;
    quint16 channels = 2;
    quint32 samplesPerSec = 44100;
    quint32 avgBytesPerSec = 176400;
    quint16 blockAlign = 4;
    quint16 bitsPerSample = 16;

    QByteArray bytes() const
    {
        return riffId + Le32(riffSize) + waveId + fmtId + Le32(fmtSize) + Le16(formatTag)
            + Le16(channels) + Le32(samplesPerSec) + Le32(avgBytesPerSec) + Le16(blockAlign)
            + Le16(bitsPerSample);
    }
};

// A chunk header: four-byte identifier and size.
inline QByteArray Chunk(const char* id, quint32 size) { return QByteArray(id, 4) + Le32(size); }

// The usual 44-byte header: the front, then the data chunk's header, the RIFF size covering
// the declared data (the audio itself is never read, so it is not written).
inline QByteArray UsualHeader(quint32 dataSize, WavFront front = {})
{
    front.riffSize = 36 + dataSize;
    return front.bytes() + Chunk("data", dataSize);
}

inline bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Counts the bytes and read calls of the calling thread from /proc/thread-self/io, leaving
// out the meter's own reads of that file. Both stay -1 when the system does not count them.
class ReadMeter {
public:
    ReadMeter()
    {
        const Counts c = Snapshot();
        if (c.got > 0) {
            m_bytes = c.bytes + c.got; // the snapshot is taken before its own read is counted
            m_calls = c.calls + 1;
        }
    }

    struct Reads {
        qint64 bytes = -1;
        qint64 calls = -1;
    };

    Reads since() const
    {
        const Counts c = Snapshot();
        if (m_bytes < 0 || c.got <= 0)
            return {};
        return {c.bytes - m_bytes, c.calls - m_calls};
    }

private:
    struct Counts {
        qint64 bytes = 0;
        qint64 calls = 0;
        qint64 got = -1;
    };

    static Counts Snapshot()
    {
        Counts c;
        const int fd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return c;
        char text[512];
        c.got = ::read(fd, text, sizeof text);
        ::close(fd);
        const QList<QByteArray> lines = QByteArray(text, qMax<qint64>(c.got, 0)).split('\n');
        for (const QByteArray& line : lines) {
            if (line.startsWith("rchar: "))
                c.bytes = line.mid(7).toLongLong();
            else if (line.startsWith("syscr: "))
                c.calls = line.mid(7).toLongLong();
        }
        return c;
    }

    qint64 m_bytes = -1;
    qint64 m_calls = -1;
};
