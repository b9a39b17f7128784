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

// kSliced[k][byte]: the CRC of `byte` followed by k zero bytes, so that eight
// bytes are folded in at once, each through its own table.
constexpr std::array<std::array<std::uint16_t, 256>, 8> MakeSlicedTables()
{
    std::array<std::array<std::uint16_t, 256>, 8> tables{};
    tables[0] = MakeTable();
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const std::uint16_t previous = tables[k - 1][byte];
            tables[k][byte] = std::uint16_t(previous << 8) ^ tables[0][previous >> 8];
        }
    return tables;
}

constexpr auto kSliced = MakeSlicedTables();
constexpr const std::array<std::uint16_t, 256>& kTable = kSliced[0];

// a * b modulo the generator.
std::uint16_t MultiplyModulo(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t product = 0;
    for (int bit = 15; bit >= 0; --bit) {
        product <<= 1;
        if (product & 0x10000)
            product ^= kPoly;
        if (b >> bit & 1)
            product ^= a;
    }
    return std::uint16_t(product);
}

// value * x^-count modulo the generator. x is invertible because the
// generator's constant term is 1: x^-1 = (generator - 1) / x. The power is
// taken by squaring: a frame's crc1 costs a few dozen multiplications.
std::uint16_t DivideByXPower(std::uint32_t value, int count)
{
    constexpr std::uint32_t kInverseX = (kPoly ^ 1) >> 1;
    std::uint32_t power = 1, square = kInverseX;
    for (unsigned n = unsigned(count); n != 0; n >>= 1) {
        if (n & 1)
            power = MultiplyModulo(power, square);
        square = MultiplyModulo(square, square);
    }
    return MultiplyModulo(value, power);
}

} // namespace

std::uint16_t Crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc)
{
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 8; n -= 8, p += 8) {
        const unsigned high = unsigned(crc >> 8) ^ p[0], low = unsigned(crc & 0xFF) ^ p[1];
        crc = kSliced[7][high] ^ kSliced[6][low] ^ kSliced[5][p[2]] ^ kSliced[4][p[3]] ^ kSliced[3][p[4]] ^
              kSliced[2][p[5]] ^ kSliced[1][p[6]] ^ kSliced[0][p[7]];
    }
    for (; n > 0; --n, ++p)
        crc = std::uint16_t(crc << 8) ^ kTable[(crc >> 8) ^ *p];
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
