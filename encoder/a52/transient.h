#pragma once
// Block-switch decision: which of a frame's six blocks should use two short transforms.

#include <array>
#include <span>

namespace a52 {

// One channel's samples of a frame: the 256 samples before the frame, then its 1536 samples.
inline constexpr int kTransientInputSamples = 256 + 1536;

// Looks for sharp attacks in the 256 new samples of each block: the samples are high-passed
// (8 kHz, where an attack stands out from steady material), and the peak of each 256-, 128- and
// 64-sample segment is compared with the segment before it. A peak that jumps by more than the
// level's ratio, above a silence floor, marks the block. Stateless: the result depends only on
// the samples passed in, so any frame can be analysed on its own.
class TransientDetector {
public:
    explicit TransientDetector(int sampleRate);

    // `samples` holds kTransientInputSamples values (full scale = 1.0); element k of the result
    // says whether block k (new samples 256k..256k+255 of the frame) holds an attack.
    std::array<bool, 6> Detect(std::span<const float> samples) const;

private:
    // Second-order Butterworth high-pass, direct form I.
    float b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
};

} // namespace a52
