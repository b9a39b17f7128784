#pragma once
// Integrated loudness (ITU-R BS.1770: K-weighting, 400 ms gated blocks, LFE left out)
// and the dialogue level it calls for. No FFmpeg here: the window measures with it too.

#include <cstdint>
#include <memory>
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
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;
    bool Ok() const { return state_ != nullptr; }

    // `planes[c]` holds `count` samples of channel c.
    void Add(const float* const* planes, std::size_t count);
    LoudnessReading Reading();

private:
    struct State;                  // the library's measuring state
    std::unique_ptr<State> state_;
    std::size_t channels_ = 0;
    int sampleRate_ = 0;
    std::int64_t added_ = 0;
    std::vector<float> interleaved_;
};

// The measured loudness rounded to whole dB (as printed, to a tenth, first) and held to
// 1..31; silence gives 31.
int DialnormForLoudness(double lkfs);

// "-18.3 LKFS, dialogue level 18"
std::string DescribeLoudness(double lkfs);
