#include "run/ratecheck.h"

#include "run/ac3encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr int kBlock = 256;
constexpr int kBlocks = a52::kFrameSamples / kBlock;
// Patterns of level changes tried for each kind that has them.
constexpr std::uint32_t kLevelVariants = 16;

// What a probe frame holds. Each kind drives a choice that costs side bits to its dearest:
// exponents (noise, tones), short blocks and gain words (attacks and releases), coupling
// coordinates and rematrixing flags sent anew in every block (levels that change from block
// to block, in channels apart or in copies that stay coupled).
enum class ProbeKind {
    Noise,        // full-scale noise in [from, to), silence elsewhere, or in every other block
    BlockLevels,  // each channel's own noise at a level of its own in every block
    ScaledCopies, // one noise in every channel, each scaled anew in every block
    BandLevels,   // one tone in every coupling band, in phase in every channel (copies), each
                  // band of each channel louder or softer by 30 dB from block to block
    Tones,        // a comb of tones over the whole band, a little apart in each channel
    Sine,         // one full-scale sine in every channel
};

struct ProbeFrame {
    ProbeKind kind = ProbeKind::Noise;
    int from = 0;
    int to = a52::kFrameSamples;
    bool alternateBlocks = false;
    std::uint32_t variant = 0;
    bool Sounding(int i) const { return alternateBlocks ? (i / kBlock) % 2 == 1 : i >= from && i < to; }
};

std::vector<ProbeFrame> ProbeFrames()
{
    std::vector<ProbeFrame> patterns{{ProbeKind::Noise, 0, 0, true}};
    for (int edge = kBlock / 2; edge < a52::kFrameSamples; edge += kBlock / 2) {
        patterns.push_back({ProbeKind::Noise, edge, a52::kFrameSamples});
        patterns.push_back({ProbeKind::Noise, 0, edge});
    }
    for (std::uint32_t variant = 0; variant < kLevelVariants; ++variant)
        for (const ProbeKind kind : {ProbeKind::BlockLevels, ProbeKind::ScaledCopies, ProbeKind::BandLevels})
            patterns.push_back({kind, 0, a52::kFrameSamples, false, variant});
    patterns.push_back({ProbeKind::Tones});
    patterns.push_back({ProbeKind::Sine});
    // Each after silence and after noise: what a frame may reuse depends on the one before.
    const ProbeFrame silence{ProbeKind::Noise, 0, 0}, noise{};
    std::vector<ProbeFrame> frames;
    for (const ProbeFrame& pattern : patterns)
        frames.insert(frames.end(), {silence, pattern, noise, pattern});
    return frames;
}

// One of `levels` for channel `ch` in block `block` (of the whole probe), as a hash says.
float HashedLevel(std::uint32_t variant, int ch, int block, const float (&levels)[4])
{
    std::uint32_t h = variant * 2654435761u ^ std::uint32_t(ch) * 40503u ^ std::uint32_t(block) * 9176u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return levels[h % 4];
}

// Even variants step every channel's level in every block (each channel its own stride
// through the levels), odd ones change it as a hash says.
float BlockLevel(std::uint32_t variant, int ch, int block, const float (&levels)[4])
{
    const std::uint32_t c = std::uint32_t(ch), b = std::uint32_t(block), v = variant / 2;
    return variant % 2 == 0 ? levels[(v + c * 7 + b * (1 + (c + v) % 3)) % 4] : HashedLevel(variant, ch, block, levels);
}

// The gain of coupling band `band` of channel `ch` in block `block` of a BandLevels probe.
// Variants 0-3: in each band the loudest front passes on every two blocks, half the bands at
// a time (the transform's overlap halves a change within one block), and each surround, a
// copy of the fronts, swells and fades in half its bands likewise: every coupled channel's
// coordinates drift far in every block, while the surrounds stay close enough to the fronts
// to be coupled. The others: each band's level at random.
float BandGain(const ProbeFrame& probe, int band, int block, int ch, int front, int fronts)
{
    const int turn = (block + band + int(probe.variant)) >> 1;
    if (probe.variant >= 4)
        return HashedLevel(probe.variant * 32 + std::uint32_t(band), ch, block, {1.0f, 0.05f, 1.0f, 0.05f});
    if (front >= 0)
        return turn % fronts == front ? 1.0f : 0.03f;
    return (turn + ch) % 2 == 0 ? 1.0f : 0.03f;
}

void FillProbe(AVFrame* frame, const ProbeFrame& probe, std::uint32_t& seed, std::int64_t index, int rate)
{
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(std::int32_t(seed)) / 2147483648.0f * 0.95f;
    };
    const int channels = frame->ch_layout.nb_channels;
    const auto sample = [frame](int ch, int i) -> float& { return reinterpret_cast<float*>(frame->extended_data[ch])[i]; };
    const auto time = [&](int i) { return double(index * a52::kFrameSamples + i) / rate; };
    switch (probe.kind) {
    case ProbeKind::Noise:
    case ProbeKind::BlockLevels:
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frame->nb_samples; ++i) {
                const float noise = next();
                sample(ch, i) = probe.kind == ProbeKind::Noise
                                    ? (probe.Sounding(i) ? noise : 0.0f)
                                    : noise * BlockLevel(probe.variant, ch, int(index) * kBlocks + i / kBlock,
                                                         {1.0f, 0.1f, 0.0f, 0.5f});
            }
        return;
    case ProbeKind::ScaledCopies:
        for (int i = 0; i < frame->nb_samples; ++i) {
            const float common = next();
            for (int ch = 0; ch < channels; ++ch)
                sample(ch, i) = common * BlockLevel(probe.variant, ch, int(index) * kBlocks + i / kBlock,
                                                    {1.0f, 0.3f, 0.05f, 0.7f});
        }
        return;
    case ProbeKind::BandLevels: {
        constexpr int kBands = 18;        // the coupling subbands, 12 bins each from bin 37
        std::vector<int> front(std::size_t(channels), -1);
        int fronts = 0;
        for (int ch = 0; ch < channels; ++ch) {
            const AVChannel id = av_channel_layout_channel_from_index(&frame->ch_layout, unsigned(ch));
            if (id == AV_CHAN_FRONT_LEFT || id == AV_CHAN_FRONT_RIGHT || id == AV_CHAN_FRONT_CENTER)
                front[std::size_t(ch)] = fronts++;
        }
        for (int ch = 0; ch < channels; ++ch)
            for (int block = 0; block < kBlocks; ++block) {
                float gain[kBands];
                for (int band = 0; band < kBands; ++band)
                    gain[band] = BandGain(probe, band, int(index) * kBlocks + block, ch, front[std::size_t(ch)],
                                          std::max(fronts, 1));
                for (int i = block * kBlock; i < (block + 1) * kBlock; ++i) {
                    double sum = 0;
                    for (int band = 0; band < kBands; ++band)
                        sum += gain[band] * std::sin(2 * std::numbers::pi * (43.5 + 12 * band) * rate / 512.0 * time(i) + band);
                    sample(ch, i) = float(sum * 0.05);
                }
            }
        return;
    }
    case ProbeKind::Tones:
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frame->nb_samples; ++i) {
                constexpr int kTones = 40;
                double sum = 0, hz = 50.0 * (1.0 + 0.01 * ch);
                for (int k = 0; k < kTones; ++k, hz *= 1.19)
                    sum += std::sin(2 * std::numbers::pi * hz * time(i) + k);
                sample(ch, i) = float(std::clamp(sum / kTones * 2.5 + 0.05 * next(), -0.95, 0.95));
            }
        return;
    case ProbeKind::Sine:
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frame->nb_samples; ++i)
                sample(ch, i) = float(0.95 * std::sin(2 * std::numbers::pi * 1000.0 * time(i)));
        return;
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
        FillProbe(frame.get(), probe, seed, index - 1, settings.sampleRate);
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
