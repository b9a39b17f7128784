#include "transient.h"

#include "transient_tables.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace a52 {

namespace {

// Bilinear-transform Butterworth; the cut-off stays below Nyquist at every A/52 rate.
Biquad HighPass(double hz, int sampleRate)
{
    const double k = std::tan(std::numbers::pi * hz / sampleRate);
    const double norm = 1.0 / (1.0 + std::numbers::sqrt2 * k + k * k);
    return {float(norm), float(-2.0 * norm), float(norm), float(2.0 * (k * k - 1.0) * norm),
            float((1.0 - std::numbers::sqrt2 * k + k * k) * norm)};
}

// Filters `in` from rest into `out`.
void Filter(const Biquad& f, std::span<const float> in, std::span<float> out)
{
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const float x = in[i];
        const float y = f.b0 * x + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        out[i] = y;
    }
}

constexpr int kSegment = transient::kEnergySegment;
constexpr int kSegments = kTransientInputSamples / kSegment;
using PerSegment = std::array<float, kSegments>;

// An onset rising less than this (20 dB) whose mean energy over the kOnsetAfterSegments
// segments after it (the next skipped) is below its own is a clap among many. Near the frame's
// end it is judged by the segments there are, if at least kOnsetMinAfterSegments: generated
// applause lost 0.05-0.08 dB less noise-to-mask ratio to the boost, real drum kits kept their
// pre-echo.
constexpr float kOnsetBurstRise = 100.0f;
constexpr int kOnsetAfterSegments = 6;
constexpr int kOnsetMinAfterSegments = 3;

// Mean square of each segment.
PerSegment SegmentEnergies(std::span<const float> x)
{
    PerSegment e{};
    for (int s = 0; s < kSegments; ++s) {
        float sum = 0;
        for (int i = s * kSegment; i < (s + 1) * kSegment; ++i)
            sum += x[std::size_t(i)] * x[std::size_t(i)];
        e[std::size_t(s)] = sum / kSegment;
    }
    return e;
}

float Mean(const PerSegment& e, int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, kSegments);
    if (to <= from)
        return 0;
    float sum = 0;
    for (int s = from; s < to; ++s)
        sum += e[std::size_t(s)];
    return sum / float(to - from);
}

// Whether the attack in the block starting at sample `start` would be heard before itself in a
// long block: `band` and `all` are the segment energies of the attack band and of the signal.
bool Audible(const PerSegment& band, const PerSegment& all, int start, float audibleRise)
{
    // The attack is where the band peaks in the block or just after it (an attack that starts
    // at the block's end); it may have begun a segment earlier.
    const int first = start / kSegment;
    int at = first;
    for (int s = first + 1; s <= std::min(first + 256 / kSegment, kSegments - 1); ++s)
        if (band[std::size_t(s)] > band[std::size_t(at)])
            at = s;
    const float attack = std::max(band[std::size_t(at)], band[std::size_t(at - 1)]);
    const float attackAll = std::max(all[std::size_t(at)], all[std::size_t(at - 1)]);

    const int maskFrom = std::max(transient::kWarmUpSamples / kSegment + 1, at - 1 - transient::kMaskSegments);
    const float mask = Mean(band, maskFrom, at - 1) + transient::kUpwardSpread * Mean(all, maskFrom, at - 1) +
                       transient::kBackwardMasking * attackAll;
    if (!(attack > audibleRise * mask))
        return false;

    const int lookahead = std::min(kSegments, at + 2 + transient::kDecaySegments) - (at + 2);
    return lookahead < transient::kMinDecayLookahead ||
           attack > transient::kMinDecay * Mean(band, at + 2, at + 2 + transient::kDecaySegments);
}

} // namespace

TransientDetector::TransientDetector(int sampleRate, double kbpsPerChannel)
    : sharp_(HighPass(transient::kHighPassHz, sampleRate)), band_(HighPass(transient::kAttackBandHz, sampleRate))
{
    // Bits a sample decide the noise: a lower sample rate gives each sample more.
    const double at48k = kbpsPerChannel * 48000.0 / sampleRate;
    const double db = transient::kAudibleRiseDbPerDoubling *
                      std::max(0.0, std::log2(at48k / transient::kAudibleRiseKbpsPerChannel));
    audibleRise_ = float(transient::kAudibleRise * std::pow(10.0, db / 10.0));
}

std::array<bool, 6> TransientDetector::Detect(std::span<const float> samples) const
{
    if (samples.size() != std::size_t(kTransientInputSamples))
        throw std::invalid_argument("transient detector: a frame needs 256 + 1536 samples");

    std::array<float, kTransientInputSamples> filtered{};
    Filter(sharp_, samples, filtered);
    // Peaks of the high-passed samples per 64-sample segment; the first skips the filter's
    // start-up. Longer segments' peaks are the largest of theirs.
    static_assert(transient::kSegmentLength[2] == kSegment && transient::kWarmUpSamples < kSegment);
    PerSegment peaks{};
    for (int s = 0; s < kSegments; ++s) {
        float p = 0;
        for (int i = s == 0 ? transient::kWarmUpSamples : s * kSegment; i < (s + 1) * kSegment; ++i)
            p = std::max(p, std::fabs(filtered[std::size_t(i)]));
        peaks[std::size_t(s)] = p;
    }
    auto peak = [&](int from, int length) {
        return *std::max_element(peaks.begin() + from / kSegment, peaks.begin() + (from + length) / kSegment);
    };

    // The reference of each level starts as the last segment of the look-back.
    std::array<float, 3> previous{};
    for (int level = 0; level < 3; ++level)
        previous[level] = peak(256 - transient::kSegmentLength[level], transient::kSegmentLength[level]);

    std::array<bool, 6> attack{};
    for (int block = 0; block < 6; ++block) {
        const int start = 256 + 256 * block;
        const bool loud = peak(start, 256) > transient::kSilencePeak;
        for (int level = 0; level < 3; ++level) {
            const int length = transient::kSegmentLength[level];
            for (int at = start; at < start + 256; at += length) {
                const float p = peak(at, length);
                if (loud && p > previous[level] * transient::kPeakRatio[level])
                    attack[std::size_t(block)] = true;
                previous[level] = p;
            }
        }
    }
    // Most frames hold no sharp attack: the band energies are only needed when one does.
    if (std::none_of(attack.begin(), attack.end(), [](bool a) { return a; }))
        return attack;
    Filter(band_, samples, filtered);
    const PerSegment band = SegmentEnergies(filtered);
    const PerSegment all = SegmentEnergies(samples);
    for (int block = 0; block < 6; ++block)
        attack[std::size_t(block)] = attack[std::size_t(block)] && Audible(band, all, 256 + 256 * block, audibleRise_);
    return attack;
}

std::array<bool, 6> TransientDetector::Onsets(std::span<const float> samples) const
{
    if (samples.size() != std::size_t(kTransientInputSamples))
        throw std::invalid_argument("transient detector: a frame needs 256 + 1536 samples");
    const PerSegment e = SegmentEnergies(samples);
    std::array<bool, 6> onset{};
    for (int s = 256 / kSegment; s < kSegments; ++s) {
        // Two segments: one alone rises on the peaks of a chord's partials meeting in phase.
        const float now = s + 1 < kSegments ? 0.5f * (e[std::size_t(s)] + e[std::size_t(s + 1)]) : e[std::size_t(s)];
        const float before = Mean(e, s - transient::kOnsetReferenceSegments, s);
        if (now > transient::kOnsetFloor && now > transient::kOnsetRise * before) {
            // The onset lies in the first segment if that one rises alone, else in the second.
            const int at = e[std::size_t(s)] > transient::kOnsetRise * before || s + 1 == kSegments ? s : s + 1;
            // A burst that rises little over the bursts around it and has fallen below its own
            // energy a few milliseconds on is one clap of applause: a crowd of them fills frame
            // after frame, masks its own pre-echo, and the boost would take the bits of every
            // block. At the frame's very end what follows is unknown: the onset stands.
            const int afterFrom = s + 2, afterTo = std::min(afterFrom + kOnsetAfterSegments, kSegments);
            const bool clap = afterTo - afterFrom >= kOnsetMinAfterSegments && now < kOnsetBurstRise * before &&
                              now > Mean(e, afterFrom, afterTo);
            if (!clap)
                onset[std::size_t((at * kSegment - 256) / 256)] = true;
            s += 256 / kSegment - 1; // the rest of one onset is no other
        }
    }
    return onset;
}

} // namespace a52
