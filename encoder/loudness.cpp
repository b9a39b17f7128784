/*
 * Measures integrated loudness with libebur128 and turns it into a dialogue level and a line of
 * text. Add interleaves the planes for the library and counts the samples; Reading uses that count
 * to tell whether even one gating block was filled, and corrects the result if not. The level and
 * the text share one rounding, so the printed figures agree with each other.
 */
#include "loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kBlockSeconds = 0.4;

// Surround channels weigh 1.41 (+1.5 dB), the front ones 1, LFE nothing. A mono
// surround is heard from the surround speakers, so it weighs as they do.
int ChannelRole(int speakerBit)
{
    // The library weighs each channel by its own role, so several channels may share one, as back
    // and side left do.
    switch (speakerBit) {
    case 0: return EBUR128_LEFT;
    case 1: return EBUR128_RIGHT;
    case 2: return EBUR128_CENTER;
    case 3: return EBUR128_UNUSED;
    case 4: case 9: return EBUR128_LEFT_SURROUND;
    case 5: case 10: return EBUR128_RIGHT_SURROUND;
    case 8: return EBUR128_LEFT_SURROUND;
    default: return EBUR128_CENTER;
    }
}

double RoundedToTenth(double lkfs) { return std::round(lkfs * 10) / 10; }

} // namespace

// Owns the library's handle. Copying is ruled out because two owners would destroy it twice.
struct LoudnessMeter::State {
    explicit State(ebur128_state* s) : st(s) {}
    ~State() { ebur128_destroy(&st); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ebur128_state* st;
};

LoudnessMeter::LoudnessMeter(const std::vector<int>& speakerBits, int sampleRate)
    : channels_(speakerBits.size()), sampleRate_(sampleRate)
{
    // Leaving here keeps state_ null, which Ok() reports and both Add and Reading test.
    if (speakerBits.empty() || sampleRate <= 0)
        return;
    ebur128_state* st = ebur128_init(unsigned(channels_), static_cast<unsigned long>(sampleRate), EBUR128_MODE_I);
    if (!st)
        return;
    state_ = std::make_unique<State>(st);
    for (std::size_t c = 0; c < channels_; ++c)
        ebur128_set_channel(state_->st, unsigned(c), ChannelRole(speakerBits[c]));
}

// Defined here because the unique_ptr needs the complete State to delete it.
LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::Add(const float* const* planes, std::size_t count)
{
    if (!state_ || count == 0)
        return;
    added_ += std::int64_t(count);
    // A single plane is already in the layout the library expects, so it needs no copy.
    if (channels_ == 1) {
        ebur128_add_frames_float(state_->st, planes[0], count);
        return;
    }
    // Sample i of channel c lands at i * channels_ + c: with six channels, sample 2 of channel 3
    // goes to 15. The buffer is a member so that later calls can reuse its memory.
    interleaved_.resize(count * channels_);
    for (std::size_t c = 0; c < channels_; ++c) {
        const float* plane = planes[c];
        float* out = interleaved_.data() + c;
        for (std::size_t i = 0; i < count; ++i)
            out[i * channels_] = plane[i];
    }
    ebur128_add_frames_float(state_->st, interleaved_.data(), count);
}

// Belongs after the last Add: the silence added for short input stays in the library's state, and
// added_ then counts a full block.
LoudnessReading LoudnessMeter::Reading()
{
    LoudnessReading reading;
    if (!state_)
        return reading;
    const auto blockSamples = std::int64_t(std::ceil(kBlockSeconds * sampleRate_));
    double correctionDb = 0;
    if (added_ < blockSamples) {
        // Too short for one gating block: pad it with silence to one block and take
        // the padding back out of the mean, so the level is that of the samples there are.
        reading.shortInput = true;
        const std::vector<float> silence(std::size_t(blockSamples - added_) * channels_, 0.0f);
        ebur128_add_frames_float(state_->st, silence.data(), std::size_t(blockSamples - added_));
        // At 48000 Hz a block is 19200 samples. With only 4800 of them real, the padded mean holds
        // a quarter of the energy, and 10 * log10(4) gives back 6.02 dB. With no samples there is
        // nothing to correct, and the reading comes out silent.
        if (added_ > 0)
            correctionDb = 10 * std::log10(double(blockSamples) / double(added_));
        added_ = blockSamples;
    }
    double lkfs = -HUGE_VAL;
    if (ebur128_loudness_global(state_->st, &lkfs) != EBUR128_SUCCESS || !std::isfinite(lkfs)) {
        reading.silent = true;
        reading.lkfs = -HUGE_VAL;
        return reading;
    }
    reading.lkfs = lkfs + correctionDb;
    return reading;
}

int DialnormForLoudness(double lkfs)
{
    if (!std::isfinite(lkfs))
        return 31;
    // Rounding to a tenth first can change the result: -18.46 is printed as -18.5 and gives 19,
    // where rounding it directly would give 18.
    return std::clamp(int(std::lround(-RoundedToTenth(lkfs))), 1, 31);
}

std::string DescribeLoudness(double lkfs)
{
    char text[80];
    // Adding 0.0 turns a negative zero into a plain one, so -0.04 prints as "0.0" and not "-0.0".
    if (std::isfinite(lkfs))
        std::snprintf(text, sizeof text, "%.1f LKFS, dialogue level %d", RoundedToTenth(lkfs) + 0.0,
                      DialnormForLoudness(lkfs));
    else
        std::snprintf(text, sizeof text, "silent, dialogue level %d", DialnormForLoudness(lkfs));
    return text;
}
