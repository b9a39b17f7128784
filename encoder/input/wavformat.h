#pragma once
// The sample format of a WAV file, read from its format chunk.

#include "input/wavextent.h"

#include <cstdint>
#include <span>
#include <string>

struct InputFormat {
    int channels = 0;
    std::uint64_t mask = 0;        // 0 when the WAV gives no channel mask
    int sampleRate = 0;
    int blockAlign = 0;
    std::int64_t samples = 0;      // sample frames between the data start and the audio end
    int bytesPerSample = 0;        // 1..4 for integers (8-bit unsigned), 4 or 8 for floats
    bool isFloat = false;
    bool bigEndian = false;
    std::string sampleFormat;      // for messages, e.g. "pcm_s24le"
};

struct InputFormatResult {
    InputFormat format;
    std::string error;
};

// 8/16/24/32-bit integer and 32/64-bit float PCM, plain or extensible, either byte order.
InputFormatResult ParseWavFormat(std::span<const unsigned char> fmt, bool bigEndian, const WavExtent& extent);
