#include "ratecheck.h"

#include "ac3encoder.h"

#include <cstdint>
#include <vector>

namespace {

constexpr int kBlock = 256;

// Where a probe frame sounds: full-scale noise in [from, to), silence elsewhere,
// or in every other block.
struct ProbeFrame {
    int from = 0;
    int to = a52::kFrameSamples;
    bool alternateBlocks = false;
    bool Sounding(int i) const { return alternateBlocks ? (i / kBlock) % 2 == 1 : i >= from && i < to; }
};

// The costliest exponents and gain words: noise, then attacks and releases at
// every half block (short blocks where switching is on), level changes every
// block, and silence.
std::vector<ProbeFrame> ProbeFrames()
{
    std::vector<ProbeFrame> patterns{{0, 0, true}};
    for (int edge = kBlock / 2; edge < a52::kFrameSamples; edge += kBlock / 2) {
        patterns.push_back({edge, a52::kFrameSamples});
        patterns.push_back({0, edge});
    }
    // Each after silence and after noise: what a frame may reuse depends on the one before.
    const ProbeFrame silence{0, 0}, noise{};
    std::vector<ProbeFrame> frames;
    for (const ProbeFrame& pattern : patterns)
        frames.insert(frames.end(), {silence, pattern, noise, pattern});
    return frames;
}

void FillProbe(AVFrame* frame, const ProbeFrame& probe, std::uint32_t& seed)
{
    for (int ch = 0; ch < frame->ch_layout.nb_channels; ++ch) {
        auto* samples = reinterpret_cast<float*>(frame->extended_data[ch]);
        for (int i = 0; i < frame->nb_samples; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const float noise = float(std::int32_t(seed)) / 2147483648.0f * 0.95f;
            samples[i] = probe.Sounding(i) ? noise : 0.0f;
        }
    }
}

bool ProbeFits(const Ac3Settings& settings)
{
    Ac3Encoder encoder(settings);
    if (!encoder.Error().empty())
        return false;
    std::uint32_t seed = 1;
    std::int64_t index = 0;
    for (const ProbeFrame& probe : ProbeFrames()) {
        const AvPtr<AVFrame> frame = Ac3Encoder::SilentFrame(settings, index++);
        if (!frame)
            return false;
        FillProbe(frame.get(), probe, seed);
        if (!encoder.Encode(frame.get(), [](std::span<const std::uint8_t>) { return true; }))
            return false;
    }
    return true;
}

} // namespace

std::optional<int> LowestFittingBitRate(const EncoderOptions& options, const ChannelChoice& channels, int sampleRate)
{
    EncoderOptions trial = options;
    for (const int kbps : a52::kBitRatesKbps) {
        if (kbps < options.bitRateKbps)
            continue;
        trial.bitRateKbps = kbps;
        if (ProbeFits(MakeAc3Settings(trial, channels, sampleRate)))
            return kbps;
    }
    return std::nullopt;
}
