#include "util/intread.h"

#include <cstdint>

namespace {

char32_t Code(QChar c) { return c.unicode(); }
char32_t Code(char c) { return static_cast<unsigned char>(c); }

int HexDigit(char32_t c)
{
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}

template <typename View>
std::optional<qint32> ReadIntegerImpl(View text)
{
    const qsizetype n = text.size();
    auto at = [&](qsizetype i) -> char32_t { return i < n ? Code(text[i]) : 0; };

    qsizetype i = 0;
    while (i < n && at(i) == ' ')
        ++i;
    bool negative = false;
    if (at(i) == '+' || at(i) == '-') {
        negative = at(i) == '-';
        ++i;
    }

    bool hex = false;
    if (at(i) == '$' || at(i) == 'x' || at(i) == 'X') {
        hex = true;
        i += 1;
    } else if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n)
        return std::nullopt;

    // Accumulate in 64 bits and stop as soon as the value cannot fit any more.
    std::uint64_t value = 0;
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < n; ++i) {
        const int digit = hex ? HexDigit(at(i)) : (at(i) >= '0' && at(i) <= '9' ? int(at(i) - '0') : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + std::uint64_t(digit);
        if (value > limit)
            return std::nullopt;
    }

    std::uint32_t bits = std::uint32_t(value);
    if (negative)
        bits = 0u - bits;
    return qint32(bits);
}

} // namespace

std::optional<qint32> ReadInteger(QStringView text)
{
    return ReadIntegerImpl(text);
}

std::optional<qint32> ReadInteger(QByteArrayView text)
{
    return ReadIntegerImpl(text);
}
