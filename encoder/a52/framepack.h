#pragma once
// Writes a Frame as an A/52 sync frame: syntax only. Every value comes from
// the Frame; the packer groups exponents and mantissas as the syntax wants,
// fills the frame to its size and sets both CRCs.

#include "frame.h"

#include <array>
#include <cstdint>
#include <span>

namespace a52 {

inline constexpr std::array<int, 19> kBitRatesKbps = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                                      192, 224, 256, 320, 384, 448, 512, 576, 640};
inline constexpr int kMaxFrameBytes = 3840;      // 640 kbit/s at 32 kHz

// Size of a sync frame in bytes; at 44.1 kHz an odd frmsizecod adds one word.
int FrameBytes(int fscod, int frmsizecod);

// Bits of everything in the frame but the mantissas and the padding: the
// budget left for mantissas is FrameBytes * 8 minus this.
int SideInfoBits(const Frame& frame);

// Packs the frame into `out` (FrameBytes long). False when its contents do
// not fit, which is the caller's fault.
bool PackFrame(const Frame& frame, std::span<std::uint8_t> out);

// Number of exponent groups written for `endBin` coefficients with strategy 1..3.
int ExponentGroups(int endBin, int expstr, bool isLfe);

} // namespace a52
