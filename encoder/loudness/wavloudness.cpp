/*
 * Measures a WAV file by reading its samples straight from disk into a LoudnessMeter.
 * MeasureWavFile finds the sample data and its format, then loops: raw bytes go into one buffer,
 * Convert picks the ToPlanes instance for the stored format, and that fills one float plane per
 * channel for the meter. SpeakerBitsFor settles beforehand how each channel is weighted. The
 * buffers are sized once for a full read and reused, so no pass may hold more frames than that.
 */
#include "loudness/wavloudness.h"

#include "input/wavextent.h"
#include "input/wavformat.h"

#include <bit>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kReadBytes = 256 * 1024;

// One stored sample as -1..1.
template <int Bytes, bool Float, bool BigEndian>
float SampleAt(const unsigned char* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < Bytes; ++i)
        v |= std::uint64_t(p[BigEndian ? Bytes - 1 - i : i]) << (8 * i);
    if constexpr (Float) {
        if constexpr (Bytes == 4)
            return std::bit_cast<float>(std::uint32_t(v));
        else
            return float(std::bit_cast<double>(v));
    } else if constexpr (Bytes == 1) {
        // 8-bit WAV samples are unsigned with silence at 128, so a stored 64 comes out as -0.5.
        return (float(v) - 128.0f) / 128.0f;
    } else {
        // Moves the sample's top bit up to bit 63 so that the shift back extends the sign. The
        // 16-bit bytes 00 C0, low byte first, make v = 0xC000, s = -16384 and the result -0.5.
        const auto s = std::int64_t(v << (64 - 8 * Bytes)) >> (64 - 8 * Bytes);
        return float(double(s) / double(std::uint64_t(1) << (8 * Bytes - 1)));
    }
}

template <int Bytes, bool Float, bool BigEndian>
void ToPlanes(const unsigned char* raw, std::size_t frames, int channels, int align,
              std::vector<std::vector<float>>& planes)
{
    for (int c = 0; c < channels; ++c) {
        float* out = planes[std::size_t(c)].data();
        const unsigned char* p = raw + c * Bytes;
        for (std::size_t i = 0; i < frames; ++i, p += align)
            out[i] = SampleAt<Bytes, Float, BigEndian>(p);
    }
}

template <bool BigEndian>
bool Convert(const InputFormat& f, const unsigned char* raw, std::size_t frames,
             std::vector<std::vector<float>>& planes)
{
    const int n = f.channels, a = f.blockAlign;
    // Float formats get a negative key so that 4-byte float (-4) and 4-byte integer (4) stay
    // apart. A key without a case returns false and leaves the planes untouched.
    switch (f.bytesPerSample * (f.isFloat ? -1 : 1)) {
    case 1: ToPlanes<1, false, BigEndian>(raw, frames, n, a, planes); return true;
    case 2: ToPlanes<2, false, BigEndian>(raw, frames, n, a, planes); return true;
    case 3: ToPlanes<3, false, BigEndian>(raw, frames, n, a, planes); return true;
    case 4: ToPlanes<4, false, BigEndian>(raw, frames, n, a, planes); return true;
    case -4: ToPlanes<4, true, BigEndian>(raw, frames, n, a, planes); return true;
    case -8: ToPlanes<8, true, BigEndian>(raw, frames, n, a, planes); return true;
    default: return false;
    }
}

struct FileCloser {
    int fd;
    ~FileCloser()
    {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

std::vector<int> SpeakerBitsFor(int channels, std::uint64_t mask)
{
    std::vector<int> bits;
    // A mask counts only when it has one bit for each channel: 0x3 on six channels is ignored and
    // the 5.1 arrangement used.
    if (mask != 0 && std::popcount(mask) == channels) {
        for (int bit = 0; bit < 64; ++bit)
            if (mask >> bit & 1)
                bits.push_back(bit);
        return bits;
    }
    switch (channels) {
    case 1: return {2};
    case 2: return {0, 1};
    case 3: return {0, 1, 2};
    case 4: return {0, 1, 4, 5};
    case 5: return {0, 1, 2, 4, 5};
    case 6: return {0, 1, 2, 3, 4, 5};
    case 8: return {0, 1, 2, 3, 4, 5, 9, 10};
    // Other counts put every channel at the centre's bit, which the meter weighs 1, so none is
    // dropped as LFE or raised as a surround.
    default: return std::vector<int>(std::size_t(channels), 2);
    }
}

WavLoudness MeasureWavFile(const std::string& path, const std::atomic<bool>* cancel)
{
    WavLoudness result;
    const WavExtentResult extent = FindWavExtent(path, true);
    if (!extent.error.empty()) {
        result.error = extent.error;
        return result;
    }
    const InputFormatResult parsed = ParseWavFormat(extent.fmt, extent.bigEndian, extent.extent);
    if (!parsed.error.empty()) {
        result.error = parsed.error;
        return result;
    }
    const InputFormat& f = parsed.format;
    const FileCloser file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    LoudnessMeter meter(SpeakerBitsFor(f.channels, f.mask), f.sampleRate);
    // Whole frames only, and at least one: 24-bit stereo has 6-byte frames, so a read takes 262144
    // / 6 = 43690 of them.
    const std::size_t framesPerRead = std::max<std::size_t>(1, kReadBytes / std::size_t(f.blockAlign));
    std::vector<unsigned char> raw(framesPerRead * std::size_t(f.blockAlign));
    std::vector<std::vector<float>> planes(std::size_t(f.channels), std::vector<float>(framesPerRead));
    std::vector<const float*> pointers;
    for (const auto& plane : planes)
        pointers.push_back(plane.data());
    std::int64_t offset = extent.extent.dataOffset;
    for (std::int64_t left = f.samples; left > 0;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            result.error = "cancelled";
            return result;
        }
        const auto frames = std::size_t(std::min<std::int64_t>(left, std::int64_t(framesPerRead)));
        const std::size_t bytes = frames * std::size_t(f.blockAlign);
        const ssize_t got = pread(file.fd, raw.data(), bytes, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;                  // the file ends early: measure what was there
        // A read may stop inside a frame. Only whole frames are used and the offset moves by
        // those, so the remainder is read again: 16 bytes of 6-byte frames give 2 frames and an
        // advance of 12.
        const std::size_t whole = std::size_t(got) / std::size_t(f.blockAlign);
        if (whole == 0)
            break;
        const bool known = f.bigEndian ? Convert<true>(f, raw.data(), whole, planes)
                                       : Convert<false>(f, raw.data(), whole, planes);
        if (!known) {
            result.error = "unsupported sample format";
            return result;
        }
        meter.Add(pointers.data(), whole);
        offset += std::int64_t(whole) * f.blockAlign;
        left -= std::int64_t(whole);
    }
    result.reading = meter.Reading();
    return result;
}
