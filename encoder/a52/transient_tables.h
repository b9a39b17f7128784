#pragma once
// Constants of the block-switch detector.

#include <array>

namespace a52::transient {

inline constexpr double kHighPassHz = 8000.0;

// Segment lengths of the three levels and the factor by which a segment's peak must exceed the
// one before it: finer segments need a larger jump, as their peaks vary more on steady sound.
inline constexpr std::array<int, 3> kSegmentLength = {256, 128, 64};
inline constexpr std::array<float, 3> kPeakRatio = {10.0f, 1.0f / 0.075f, 20.0f};

// High-passed peaks below this (about -50 dBFS) are too quiet for pre-echo to be heard.
inline constexpr float kSilencePeak = 100.0f / 32768.0f;

// The filter starts from rest this many samples into the look-back, so its start-up does not
// inflate the reference peak of block 0.
inline constexpr int kWarmUpSamples = 32;

} // namespace a52::transient
