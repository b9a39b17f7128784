#include "input/pcmunpack.h"

#include <algorithm>
#include <bit>

static_assert(std::endian::native == std::endian::little, "samples are handed on in little-endian order");

AVSampleFormat UnpackedFormat(const InputFormat& format)
{
    switch (format.bytesPerSample) {
    case 1: return AV_SAMPLE_FMT_U8;
    case 2: return AV_SAMPLE_FMT_S16;
    case 3: return AV_SAMPLE_FMT_S32;
    case 4: return format.isFloat ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S32;
    case 8: return AV_SAMPLE_FMT_DBL;
    default: return AV_SAMPLE_FMT_NONE;
    }
}

const std::uint8_t* UnpackSamples(const InputFormat& format, std::span<std::uint8_t> raw,
                                  std::vector<std::int32_t>& wide)
{
    const std::size_t bytes = std::size_t(format.bytesPerSample);
    if (bytes == 3) {
        const std::size_t count = raw.size() / 3;
        wide.resize(count);
        const int lo = format.bigEndian ? 2 : 0, hi = format.bigEndian ? 0 : 2;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* s = &raw[3 * i];
            wide[i] = std::int32_t(std::uint32_t(s[hi]) << 24 | std::uint32_t(s[1]) << 16 | std::uint32_t(s[lo]) << 8);
        }
        return reinterpret_cast<const std::uint8_t*>(wide.data());
    }
    if (format.bigEndian && bytes > 1)
        for (std::size_t at = 0; at + bytes <= raw.size(); at += bytes)
            std::reverse(raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + bytes));
    return raw.data();
}
