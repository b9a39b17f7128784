#pragma once
// Block-switch decision: which of a frame's six blocks should use two short transforms.

#include "transient_tables.h"

#include <array>
#include <span>

namespace a52 {

// One channel's samples of a frame: the 256 samples before the frame, then its 1536 samples.
inline constexpr int kTransientInputSamples = 256 + 1536;

// Second-order filter coefficients, direct form I.
struct Biquad {
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// Finds the attacks whose pre-echo a long block would let be heard. Two stages:
// - sharpness: the samples are high-passed at 8 kHz, where an attack stands out from steady
//   material, and the peak of each 256-, 128- and 64-sample segment is compared with the
//   segment before it;
// - audibility: in the band above 2 kHz (where a long block's pre-echo is heard; below it the
//   ear smears time as much as the window does), the attack's energy must stand far above what
//   masks its pre-echo: the band's energy before it, the lower bands' energy spreading up, and
//   the attack's own backward masking, which covers attacks whose energy lies low (a piano's
//   hammer under its notes). It must also fall away after the attack: a note that sustains
//   keeps long blocks, whose finer frequency resolution pays for more than the pre-echo costs.
// Stateless: the result depends only on the samples passed in, so any frame can be analysed on
// its own.
class TransientDetector {
public:
    // kbpsPerChannel: the bit rate over the full-bandwidth channels, which sets how far below
    // an attack a long block's noise lies.
    explicit TransientDetector(int sampleRate, double kbpsPerChannel = transient::kAudibleRiseKbpsPerChannel);

    // `samples` holds kTransientInputSamples values (full scale = 1.0); element k of the result
    // says whether block k (new samples 256k..256k+255 of the frame) holds an audible attack.
    std::array<bool, 6> Detect(std::span<const float> samples) const;

    // Onsets for long blocks: element k says whether block k's new samples hold a 64-sample
    // segment whose energy (over it and the next) rises tenfold above the mean of the segments
    // before it (up to about 16 ms, as far as the look-back reaches); the 256 samples after an
    // onset belong to it. Attacks too soft, or with too much tone around them, for short blocks
    // still spread a long block's noise before them. A burst that rises less than 20 dB and has
    // faded within a few milliseconds is a clap among many and no onset.
    std::array<bool, 6> Onsets(std::span<const float> samples) const;

private:
    Biquad sharp_;   // finds the attacks
    Biquad band_;    // the band whose pre-echo is weighed
    float audibleRise_;
};

} // namespace a52
