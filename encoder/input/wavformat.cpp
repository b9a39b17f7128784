#include "input/wavformat.h"

#include "run/samplerate.h"

#include <algorithm>

namespace {

constexpr int kTagPcm = 1;
constexpr int kTagFloat = 3;
constexpr int kTagExtensible = 0xFFFE;

// FFmpeg's names for the formats, as messages have always given them.
std::string PcmName(int bytes, bool isFloat, bool bigEndian)
{
    const char* kind = isFloat ? "f" : bytes == 1 ? "u" : "s";
    const char* order = bytes == 1 ? "" : bigEndian ? "be" : "le";
    return "pcm_" + std::string(kind) + std::to_string(8 * bytes) + order;
}

} // namespace

InputFormatResult ParseWavFormat(std::span<const unsigned char> fmt, bool bigEndian, const WavExtent& extent)
{
    InputFormatResult result;
    auto field = [&](std::size_t at, int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= std::uint32_t(fmt[at + std::size_t(bigEndian ? bytes - 1 - i : i)]) << (8 * i);
        return value;
    };
    if (fmt.size() < 16) {
        result.error = "not a WAV file (the format chunk is too short)";
        return result;
    }
    InputFormat& in = result.format;
    int tag = int(field(0, 2));
    in.channels = int(field(2, 2));
    const std::uint32_t rate = field(4, 4);
    in.blockAlign = int(field(12, 2));
    const int bits = int(field(14, 2));
    if (tag == kTagExtensible && fmt.size() >= 26) {
        in.mask = field(20, 4);
        tag = int(field(24, 2)); // the sub-format GUID begins with the plain tag
    }
    const int bytes = (bits + 7) / 8;
    const bool known = (tag == kTagPcm && bytes >= 1 && bytes <= 4) || (tag == kTagFloat && (bytes == 4 || bytes == 8));
    in.bytesPerSample = bytes;
    in.isFloat = tag == kTagFloat;
    in.bigEndian = bigEndian && bytes > 1;
    in.sampleFormat = known ? PcmName(bytes, in.isFloat, in.bigEndian)
                            : "tag " + std::to_string(tag) + ", " + std::to_string(bits) + " bits";
    if (!known) {
        result.error = "unsupported sample format " + in.sampleFormat +
                       " (8/16/24/32-bit integer or 32/64-bit float PCM are read)";
        return result;
    }
    if (in.channels < 1) {
        result.error = "the WAV declares no channels";
        return result;
    }
    if (rate == 0) {
        result.error = "the WAV declares no sample rate";
        return result;
    }
    if (const std::string problem = SampleRateProblem(rate); !problem.empty()) {
        result.error = "the WAV declares " + problem;
        return result;
    }
    in.sampleRate = int(rate);
    if (in.blockAlign != in.channels * bytes) {
        result.error = "block alignment " + std::to_string(in.blockAlign) + " does not fit " +
                       std::to_string(in.channels) + " channels of " + in.sampleFormat;
        return result;
    }
    in.samples = std::max<std::int64_t>(0, extent.audioEnd - extent.dataOffset) / in.blockAlign;
    return result;
}
