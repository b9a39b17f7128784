#include "crc.h"

#include <array>

namespace a52 {

namespace {

constexpr std::uint32_t kPoly = 0x18005;

constexpr std::array<std::uint16_t, 256> MakeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x8000 ? (crc << 1) ^ kPoly : crc << 1;
        table[byte] = std::uint16_t(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

// value * x^-count modulo the generator. x is invertible because the
// generator's constant term is 1: x^-1 = (generator - 1) / x.
std::uint16_t DivideByXPower(std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        value = value & 1 ? (value ^ kPoly) >> 1 : value >> 1;
    return std::uint16_t(value);
}

} // namespace

std::uint16_t Crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc)
{
    for (const std::uint8_t byte : bytes)
        crc = std::uint16_t(crc << 8) ^ kTable[(crc >> 8) ^ byte];
    return crc;
}

int Crc1Bytes(int frameBytes)
{
    const int words = frameBytes / 2;
    return 2 * (words / 2 + words / 8);
}

void WriteFrameCrcs(std::span<std::uint8_t> frame)
{
    const std::size_t size = frame.size();
    const std::size_t crc1End = std::size_t(Crc1Bytes(int(size)));

    // crc1 leads its region, so solve for it: with c in front of the data D the
    // region checks c*x^(|D|+16) + CRC(D), zero when c = CRC(D) / x^(|D|+16).
    frame[2] = frame[3] = 0;
    const std::uint16_t rest = Crc16(frame.subspan(4, crc1End - 4));
    const std::uint16_t crc1 = DivideByXPower(rest, int(crc1End - 2) * 8);
    frame[2] = std::uint8_t(crc1 >> 8);
    frame[3] = std::uint8_t(crc1);

    const std::uint16_t crc2 = Crc16(frame.subspan(crc1End, size - crc1End - 2));
    frame[size - 2] = std::uint8_t(crc2 >> 8);
    frame[size - 1] = std::uint8_t(crc2);
}

} // namespace a52
