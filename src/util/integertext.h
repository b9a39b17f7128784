#pragma once
// The integer reading shared by the window and the encoder, on any character sequence.
// Plain C++ so that the encoder, which has no Qt, reads its switch values by the same rule.
#include <cstddef>
#include <cstdint>
#include <optional>

// Reads n characters, at(i) giving the code of character i, as a signed 32-bit integer:
// leading spaces, an optional sign, then decimal digits or hexadecimal digits after "$", "x",
// "X", "0x" or "0X", up to the end. A hexadecimal value is a 32-bit pattern ("$FFFFFFFF" is -1).
template <typename CharAt>
std::optional<std::int32_t> ReadIntegerText(std::size_t n, CharAt at)
{
    const auto code = [&](std::size_t i) -> char32_t { return i < n ? char32_t(at(i)) : U'\0'; };
    const auto hexDigit = [](char32_t c) -> int {
        if (c >= '0' && c <= '9') return int(c - '0');
        if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
        return -1;
    };

    std::size_t i = 0;
    while (code(i) == ' ')
        ++i;
    bool negative = false;
    if (code(i) == '+' || code(i) == '-') {
        negative = code(i) == '-';
        ++i;
    }
    bool hex = false;
    if (code(i) == '$' || code(i) == 'x' || code(i) == 'X') {
        hex = true;
        i += 1;
    } else if (code(i) == '0' && (code(i + 1) == 'x' || code(i + 1) == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n)
        return std::nullopt;

    // Accumulate in 64 bits and stop as soon as the value cannot fit any more.
    std::uint64_t value = 0;
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < n; ++i) {
        const char32_t c = code(i);
        const int digit = hex ? hexDigit(c) : (c >= '0' && c <= '9' ? int(c - '0') : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + std::uint64_t(digit);
        if (value > limit)
            return std::nullopt;
    }

    std::uint32_t bits = std::uint32_t(value);
    if (negative)
        bits = 0u - bits;
    return std::int32_t(bits);
}
