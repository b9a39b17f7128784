#pragma once
// Interleaved 32-bit float audio as `ffmpeg -f f32le` writes it, and what the quality benchmarks
// measure on a decode against its input: the decoder's delay, SNR and the decoded bandwidth.

#include <cstdint>
#include <string>
#include <vector>

namespace quality {

// The decoder's output starts this many samples after the input.
inline constexpr int kExpectedLag = 256;

struct Pcm {
    int channels = 0;
    std::vector<float> samples; // interleaved
    std::int64_t Frames() const { return std::int64_t(samples.size()) / channels; }
    float At(std::int64_t frame, int ch) const { return samples[std::size_t(frame * channels + ch)]; }
};

Pcm ReadRaw(const std::string& path, int channels);

inline bool IsLfe(int channels, int ch) { return channels == 6 && ch == 3; }

// The delay of `decoded` against `input` that correlates best, over the first 16384 samples.
int FindLag(const Pcm& input, const Pcm& decoded);

double SnrDb(const Pcm& input, const Pcm& decoded, int lag);

// Highest frequency whose group of 8 FFT bins holds energy within 60 dB of the strongest group,
// given power per bin of an FFT of `fftSize` points.
double BandwidthKhz(const std::vector<double>& power, int rate, int fftSize);

// The coder's bandwidth, whatever the material holds: the highest group of 8 bins where the decode
// keeps at least a tenth of the reference's power, among groups of the reference within 80 dB of
// its strongest.
double CodedBandwidthKhz(const std::vector<double>& decoded, const std::vector<double>& reference, int rate,
                         int fftSize);

} // namespace quality
