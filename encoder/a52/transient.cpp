#include "transient.h"

#include "transient_tables.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace a52 {

TransientDetector::TransientDetector(int sampleRate)
{
    // Bilinear-transform Butterworth; the cut-off stays below Nyquist at every A/52 rate.
    const double k = std::tan(std::numbers::pi * transient::kHighPassHz / sampleRate);
    const double norm = 1.0 / (1.0 + std::numbers::sqrt2 * k + k * k);
    b0_ = float(norm);
    b1_ = float(-2.0 * norm);
    b2_ = float(norm);
    a1_ = float(2.0 * (k * k - 1.0) * norm);
    a2_ = float((1.0 - std::numbers::sqrt2 * k + k * k) * norm);
}

std::array<bool, 6> TransientDetector::Detect(std::span<const float> samples) const
{
    if (samples.size() != std::size_t(kTransientInputSamples))
        throw std::invalid_argument("transient detector: a frame needs 256 + 1536 samples");

    std::array<float, kTransientInputSamples> high{};
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int i = 0; i < kTransientInputSamples; ++i) {
        const float x = samples[i];
        const float y = b0_ * x + b1_ * x1 + b2_ * x2 - a1_ * y1 - a2_ * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        high[i] = std::fabs(y);
    }
    auto peak = [&](int from, int length) {
        return *std::max_element(high.begin() + from, high.begin() + from + length);
    };

    // The reference of each level starts as the last segment of the look-back.
    std::array<float, 3> previous{};
    for (int level = 0; level < 3; ++level) {
        const int length = transient::kSegmentLength[level];
        const int from = std::max(256 - length, transient::kWarmUpSamples);
        previous[level] = peak(from, 256 - from);
    }

    std::array<bool, 6> attack{};
    for (int block = 0; block < 6; ++block) {
        const int start = 256 + 256 * block;
        const bool audible = peak(start, 256) > transient::kSilencePeak;
        for (int level = 0; level < 3; ++level) {
            const int length = transient::kSegmentLength[level];
            for (int at = start; at < start + 256; at += length) {
                const float p = peak(at, length);
                if (audible && p > previous[level] * transient::kPeakRatio[level])
                    attack[block] = true;
                previous[level] = p;
            }
        }
    }
    return attack;
}

} // namespace a52
