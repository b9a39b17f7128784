#pragma once
// The psychoacoustic model: from one channel's transform coefficients, the
// energy of each band of the bit allocation and the level of noise the ear
// would not hear in it. Band energies are spread along the Bark scale (steeply
// downward, gently upward), lowered by an offset that grows with the masker's
// tonality, floored at the threshold in quiet and carried forward in time
// within the frame. The allocation reads these thresholds; the model writes no bits.

#include "frame.h"

#include <array>
#include <cstdint>

namespace a52 {

inline constexpr int kAllocBands = 50;

// Per band, in the bit allocation's log units per bin (128 per 6.02 dB; a
// coefficient of exponent e reads 3072 - 128 e), so they compare directly with
// the decoder's masking curve and power spectral density.
struct BandLevels {
    std::array<std::int16_t, kAllocBands> energy;      // the band's mean energy per bin
    std::array<std::int16_t, kAllocBands> threshold;   // noise per bin the ear would not hear
};

using BlockCoefs = std::array<std::array<float, kBlockSamples>, kAudioBlocks>;

class PsyModel {
public:
    explicit PsyModel(int fscod);

    // Every block of one channel's frame.
    void Analyse(const BlockCoefs& coefs, std::array<BandLevels, kAudioBlocks>& out) const;

private:
    std::array<float, kAllocBands> up_{};        // spreading from the band below, as a power ratio
    std::array<float, kAllocBands> down_{};      // spreading from the band above
    std::array<float, kAllocBands> norm_{};      // spreading gain of a flat spectrum, undone
    std::array<float, kAllocBands> noiseLog2_{}; // masking offsets as log2 power ratios
    std::array<float, kAllocBands> toneLog2_{};
    std::array<float, kAllocBands> quiet_{};     // threshold in quiet, band energy
    std::array<float, kAllocBands> perBinLog2_{};// log2 of the band's width in bins
    float forwardDecay_ = 0;
};

// The allocation's log units of an energy per bin.
std::int16_t LevelUnits(float energyPerBin);

}  // namespace a52
