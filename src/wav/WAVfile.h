#pragma once
#include <QByteArray>
#include <QtGlobal>
#include <array>

// The raw front of a WAV file as read: the first 36 bytes, byte for byte, and the size of
// the data chunk, which stays 0 unless the chunk after "fmt " lies inside the file.
struct WavHeaderBlock {
    std::array<uchar, 36> Front{};
    quint32 DataSize = 0;
};

// Opens the file by its 8-bit name for reading only and fills the block: 36 bytes from the
// start, then, when fmt size + 24 lies inside the file, the header of the chunk after "fmt ".
// When that chunk is not "data", the chunk headers after it are followed to the data chunk
// (see FindDataChunk); without one, the size of the chunk after "fmt " stands. False when any
// step fails, a short read included. The file is closed on every path.
bool ReadHeaderBlock(const QByteArray& fileName, WavHeaderBlock& block);

// "RIFF", "WAVE", "fmt " at their places, exact bytes, and a non-zero channel count.
bool IsHeaderValid(const WavHeaderBlock& block);

// The format facts of one WAV file's header. Only a few chunk headers are ever read, never the
// audio, so a file of any size costs the same. Every read starts from Clear: the fields describe the last
// file read, or nothing after a failed or invalid read. Arithmetic is unsigned 32-bit and wraps.
class TWAVfile {
public:
    TWAVfile() { Clear(); }

    void Clear();

    // True when the file could be opened and its header bytes read, whether or not the header
    // is valid: test HeaderValid() afterwards.
    bool ReadHeader(const QByteArray& fileName);

    // "Unknown", "Mono", "Stereo" or "Multichannel" for 0, 1, 2 and 3..255 channels.
    QByteArray ChannelKindText() const;

    // Frames by sampling rate; without a frame count, the bytes after the fmt chunk by byte rate.
    double DurationSeconds() const;

    bool HeaderValid() const { return m_headerValid; }
    quint32 FmtChunkSize() const { return m_fmtChunkSize; }
    quint16 FormatTag() const { return m_formatTag; }
    quint8 Channels() const { return m_channels; }          // low byte of the channel count
    quint32 SamplesPerSec() const { return m_samplesPerSec; }
    quint32 AvgBytesPerSec() const { return m_avgBytesPerSec; }
    quint16 BlockAlign() const { return m_blockAlign; }
    quint8 BitsPerSample() const { return m_bitsPerSample; } // low byte of the sample width
    quint32 SampleFrames() const { return m_sampleFrames; }
    quint32 DataOffset() const { return m_dataOffset; }
    quint32 RiffFileSize() const { return m_riffFileSize; }
    const QByteArray& FileName() const { return m_fileName; }

private:
    bool m_headerValid = false;
    quint32 m_fmtChunkSize = 0;
    quint16 m_formatTag = 0;
    quint8 m_channels = 0;
    quint32 m_samplesPerSec = 0;
    quint32 m_avgBytesPerSec = 0;
    quint16 m_blockAlign = 0;
    quint8 m_bitsPerSample = 0;
    quint32 m_sampleFrames = 0;
    quint32 m_dataOffset = 0;
    quint32 m_riffFileSize = 0;
    QByteArray m_fileName;
};
