#pragma once
// The psychoacoustic model's constants: the listening level it assumes, the
// spreading slopes and the masking offsets of noise-like and tonal maskers.

namespace a52::psy {

// A full-scale sine reads this much energy in one long transform's coefficients
// (measured on the filter bank) and is taken to play at this level.
inline constexpr double kFullScaleEnergy = 0.19;
inline constexpr double kFullScaleSpl = 92.0;

// Spreading of excitation along the Bark scale, dB per Bark: steep toward lower
// frequencies, shallower toward higher ones (the upper slope at a moderate level;
// 230 / f Hz is added to it).
inline constexpr double kLowerSlope = 27.0;
inline constexpr double kUpperSlope = 12.0;
inline constexpr double kUpperSlopeHz = 230.0;

// Masking offsets in dB below the excitation: a noise-like masker masks almost
// up to its level (more so above 12 Bark), a tone much less.
inline constexpr double kNoiseOffset = 3.0;
inline constexpr double kNoiseOffsetPerBarkAbove12 = 0.25;
inline constexpr double kToneOffset = 14.5;         // plus one dB per Bark
inline constexpr double kMaxToneOffset = 28.0;

// Spectral flatness (dB) of noise and of a clear tone over the bins around a
// band's centre: tonality runs from 0 to 1 between them.
inline constexpr float kNoiseFlatnessDb = -6.0f;
inline constexpr float kToneFlatnessDb = -20.0f;

// The threshold of a block never falls faster than this after the block before
// (dB per block): forward masking within the frame.
inline constexpr double kForwardDecayDb = 12.0;

}  // namespace a52::psy
