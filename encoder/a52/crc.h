#pragma once
// The A/52 frame check: CRC-16 with generator x^16 + x^15 + x^2 + 1, no
// reflection, zero start. crc1 guards the first 5/8 of a frame, crc2 the rest.

#include <cstdint>
#include <span>

namespace a52 {

std::uint16_t Crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0);

// Bytes of a frame of `frameBytes` covered by crc1 (sync word included).
int Crc1Bytes(int frameBytes);

// Fills bytes 2-3 (crc1) and the last two bytes (crc2) of a packed frame so
// that each region checks to zero.
void WriteFrameCrcs(std::span<std::uint8_t> frame);

} // namespace a52
