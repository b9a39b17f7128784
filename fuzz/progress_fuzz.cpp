// ParseProgressLine on arbitrary bytes, against a model written from the rules: the text after
// the first "progress: " within the text before the first "%", read as a whole 32-bit integer
// (blanks, sign, decimal or $/x/0x hexadecimal as a 32-bit pattern).
#include "engine/progress.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "progress_fuzz: %s\n", what);
        std::abort();
    }
}

std::optional<int32_t> ModelInteger(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int base = 10;
    if (s.substr(i, 2) == "0x" || s.substr(i, 2) == "0X") {
        base = 16;
        i += 2;
    } else if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        i += 1;
    }
    if (i == s.size())
        return std::nullopt;
    uint64_t value = 0;
    for (; i < s.size(); ++i) {
        int d;
        const char c = s[i];
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * uint64_t(base) + uint64_t(d);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (base == 10 && value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return std::nullopt;
    const uint32_t bits = negative ? 0u - uint32_t(value) : uint32_t(value);
    return int32_t(bits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<ProgressReport> report = ParseProgressLine(line);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t percent = text.find('%');
    const std::string_view head = percent == std::string_view::npos ? std::string_view() : text.substr(0, percent);
    const size_t marker = head.find("progress: ");
    const std::string_view number = marker == std::string_view::npos ? std::string_view() : head.substr(marker + 10);
    const std::optional<int32_t> value = number.empty() ? std::nullopt : ModelInteger(number);

    Check(report.has_value() == value.has_value(), "found a report where the model did not, or the other way");
    if (report) {
        Check(report->value == *value, "the value differs from the number");
        Check(std::string_view(report->number.constData(), size_t(report->number.size())) == number,
              "the number is not the text as it stood");
    }
    return 0;
}
