#pragma once
// Builds WAV files for the encoder tests: tones of known frequency per channel.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct WavPlan {
    int channels = 2;
    int sampleRate = 48000;
    int bits = 16;                          // 8, 16, 24, 32 (integer) or 32, 64 (float)
    bool floating = false;
    std::int64_t samples = 48000;
    std::optional<std::uint32_t> mask;      // WAVE_FORMAT_EXTENSIBLE with this channel mask
    std::optional<std::uint32_t> declaredDataSize; // a wrong size written into the data chunk
    QByteArray afterData;                   // bytes after the sample data (chunks or junk)
    // Sample value (-1..1) of channel `ch` at sample `i`; a tone per channel by default.
    std::function<double(int ch, std::int64_t i)> signal;
};

QByteArray MakeWav(const WavPlan& plan);
bool WriteWav(const QString& path, const WavPlan& plan);

// A RIFF chunk: id, little-endian size, body and pad byte.
QByteArray RiffChunk(const QByteArray& id, const QByteArray& body);
