#pragma once
// Constants of the block-switch detector.

#include <array>

namespace a52::transient {

// Sharpness: the high-pass that finds attacks.
inline constexpr double kHighPassHz = 8000.0;

// Segment lengths of the three levels and the factor by which a segment's peak must exceed the
// one before it: finer segments need a larger jump, as their peaks vary more on steady sound.
inline constexpr std::array<int, 3> kSegmentLength = {256, 128, 64};
inline constexpr std::array<float, 3> kPeakRatio = {10.0f, 1.0f / 0.075f, 20.0f};

// High-passed peaks below this (about -50 dBFS) are too quiet for pre-echo to be heard.
inline constexpr float kSilencePeak = 100.0f / 32768.0f;

// The filters start from rest this many samples into the look-back, so their start-up does not
// inflate the references of block 0.
inline constexpr int kWarmUpSamples = 32;

// Audibility: energies of 64-sample segments in the band above kAttackBandHz.
inline constexpr double kAttackBandHz = 2000.0;
inline constexpr int kEnergySegment = 64;

// The pre-echo of a long block reaches up to 512 samples before the attack.
inline constexpr int kMaskSegments = 8;

// What masks the pre-echo in the attack band, as energy ratios: the whole signal before the
// attack spreading up into the band (-25 dB), and the attack's backward masking (-35 dB).
inline constexpr float kUpwardSpread = 0.0032f;
inline constexpr float kBackwardMasking = 0.00032f;

// A long block's noise lies about 20 dB under the attack at 64 kbit/s a channel (at 48 kHz);
// 5 dB more keeps it under the mask with room: the attack must stand 25 dB above what masks
// its pre-echo. With more bits a sample the noise lies lower, and the attack must stand 3 dB
// higher for each doubling (piano hammers at 192 and 256 kbit/s stereo switched and lost
// 0.6-1.6 dB of 5 ms noise-to-mask ratio; 2 dB a doubling left half of that, 4 did no better).
inline constexpr float kAudibleRise = 316.0f;
inline constexpr double kAudibleRiseKbpsPerChannel = 64.0;
inline constexpr double kAudibleRiseDbPerDoubling = 3.0;

// The attack band's energy in the 512 samples after the attack must be this far (3 dB) below
// the attack; steady notes stay near it.
inline constexpr float kMinDecay = 2.0f;
inline constexpr int kDecaySegments = 8;

// Below this many segments of look-ahead the frame ends too soon to judge the decay.
inline constexpr int kMinDecayLookahead = 2;

// Onsets: a segment's energy must be this many times the mean of up to
// kOnsetReferenceSegments segments before it, and above kOnsetFloor (about -50 dBFS).
inline constexpr float kOnsetRise = 10.0f;
inline constexpr int kOnsetReferenceSegments = 12;
inline constexpr float kOnsetFloor = 1e-5f;

} // namespace a52::transient
