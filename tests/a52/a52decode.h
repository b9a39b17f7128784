#pragma once
// FFmpeg's AC-3 decoder as the reference for the core's tests: decodes a byte
// string of sync frames with CRC and bitstream checks on and no DRC, and
// collects whatever the decoder complains about.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ReferenceDecode {
    int sampleRate = 0;
    std::vector<std::vector<float>> channels;   // planar, in the decoder's channel order
    std::string complaints;                     // decoder messages at error level; empty for a clean stream
};

ReferenceDecode DecodeReference(std::span<const std::uint8_t> stream);

// Signal-to-noise ratio in dB of `decoded` against `reference`, over [from, to).
double SnrDb(std::span<const float> reference, std::span<const float> decoded);
