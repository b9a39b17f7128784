#pragma once
// Integrated loudness as ITU-R BS.1770 defines it (K-weighting, 400 ms blocks every 100 ms,
// gated at -70 LKFS and 10 LU below the rest, surrounds weighted 1.41, LFE left out) and the
// dialogue level it calls for. No FFmpeg and no Qt here: the window measures with it too.
//
// Our own filters rather than libebur128's: on ten minutes of 5.1 the library took 1.1 s,
// half of a whole one-thread encode; these take about 0.15 s.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct LoudnessReading {
    double lkfs = 0;           // -inf when nothing passes the -70 LKFS gate
    bool silent = false;
    bool shortInput = false;   // under 400 ms: the mean over what there is
};

class LoudnessMeter {
public:
    // One speaker bit per channel as the WAV channel mask numbers them (0 FL, 1 FR,
    // 2 FC, 3 LFE, 4 BL, 5 BR, ...), in the order the samples come.
    LoudnessMeter(const std::vector<int>& speakerBits, int sampleRate);

    // `planes[c]` holds `count` samples of channel c.
    void Add(const float* const* planes, std::size_t count);
    // Samples before the first counted one, run through the filters only: a meter that
    // starts in the middle of a programme primes them with what comes before.
    void Prime(const float* const* planes, std::size_t count);
    // The chunks of a meter that measured what follows this one's samples (this one's
    // count a whole number of 100 ms chunks): as if this one had measured them too.
    void Append(const LoudnessMeter& later);
    std::int64_t SamplesPerChunk() const { return chunkSamples_; }

    LoudnessReading Reading() const;

private:
    static constexpr int kLanes = 8;    // channels filtered side by side
    struct Lanes {
        std::array<double, kLanes> weight{};
        std::array<int, kLanes> channel{};  // which of the planes feeds each lane
        int used = 0;
        std::array<std::array<float, kLanes>, 4> state{};
    };
    void Filter(const float* const* planes, std::size_t from, std::size_t count, bool counted = true);

    int sampleRate_ = 0;
    std::int64_t chunkSamples_ = 0;
    std::array<float, 7> coefficients_{};
    std::vector<Lanes> lanes_;
    std::vector<float> interleaved_;
    std::vector<double> chunks_;
    std::int64_t counted_ = 0;          // samples counted into chunks_
};

// The measured loudness rounded to whole dB (as printed, to a tenth, first) and held to
// 1..31; silence gives 31.
int DialnormForLoudness(double lkfs);

// "-18.3 LKFS, dialogue level 18"
std::string DescribeLoudness(double lkfs);
