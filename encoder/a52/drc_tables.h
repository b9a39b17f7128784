#pragma once
// The published dynamic range profiles: gain against average (RMS) level in dBFS, for a
// dialogue level of -31 dBFS. A ratio r:1 means the output moves 1/r dB per input dB.

#include <array>

namespace a52::drc {

struct ProfileCurve {
    double maxBoostDb;
    double boostLowDb, boostHighDb, boostRatio;   // full boost below boostLow
    double earlyCutLowDb, earlyCutHighDb, earlyCutRatio; // ratio 0: no early cut
    double cutLowDb, cutHighDb, cutRatio;         // gain held beyond cutHigh
};

// In the order of the -dynrng switch: Music Light, Music Standard, Film Light, Film Standard,
// Speech.
inline constexpr std::array<ProfileCurve, 5> kProfiles = {{
    {12.0, -65.0, -41.0, 2.0, -21.0, -21.0, 0.0, -21.0, 9.0, 2.0},
    {12.0, -55.0, -31.0, 2.0, -26.0, -16.0, 2.0, -16.0, 4.0, 20.0},
    {6.0, -53.0, -41.0, 2.0, -21.0, -11.0, 2.0, -11.0, 4.0, 20.0},
    {6.0, -43.0, -31.0, 2.0, -26.0, -16.0, 2.0, -16.0, 4.0, 20.0},
    {15.0, -50.0, -31.0, 5.0, -26.0, -16.0, 2.0, -16.0, 4.0, 20.0},
}};

// The dialogue level the table is written for.
inline constexpr int kTableDialnorm = 31;

// Smoothing of the measured level (see drc.h for why these values).
inline constexpr double kAttackWindowSeconds = 0.1;
inline constexpr double kReleaseDbPerSecond = 5.0;
// The widest span a clamped level can fall through: from 0 dBFS to the lowest boost start.
inline constexpr double kWidestLevelSpanDb = 65.0;

// RF mode: the decoder's extra gain, and the lowest peak the limit can concern (a peak below
// 0 - 11 - the largest boost never limits).
inline constexpr double kRfModeBoostDb = 11.0;
inline constexpr double kLowestLimitedPeakDb = -30.0;
// Float input may exceed full scale; peaks above this are limited as if they were this loud.
inline constexpr double kHighestPeakDb = 30.0;

} // namespace a52::drc
