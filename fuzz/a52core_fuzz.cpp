// The A/52 core on random settings and random PCM: it must not crash or
// misbehave, and every frame it returns must be a well-formed sync frame
// (sync word, the size its header says, both CRCs).

#include "a52encoder.h"
#include "crc.h"
#include "framepack.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
    float Sample()
    {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits = bits << 8 | Next();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        // Any float, NaN and infinities included, now and then.
        return (bits & 3) == 0 ? v : float(std::int32_t(bits)) / 2147483648.0f;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

void CheckFrame(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 8 || frame[0] != 0x0B || frame[1] != 0x77)
        __builtin_trap();
    if (int(frame.size()) != a52::FrameBytes(frame[4] >> 6, frame[4] & 63))
        __builtin_trap();
    const std::size_t crc1End = std::size_t(a52::Crc1Bytes(int(frame.size())));
    if (a52::Crc16(frame.subspan(2, crc1End - 2)) != 0 || a52::Crc16(frame.subspan(crc1End)) != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    a52::EncoderSettings s;
    s.sampleRate = a52::kSampleRates[in.Next() % 3];
    s.bitRateKbps = a52::kBitRatesKbps[in.Next() % 19];
    s.acmod = in.Next() % 8;
    s.lfe = in.Next() & 1;
    const int bw = in.Next();
    s.bandwidthCode = bw > 60 ? -1 : bw;
    s.rematrixing = in.Next() & 1;
    s.coupling = in.Next() & 1;
    s.bsi.dialnorm = 1 + in.Next() % 31;
    s.bsi.cmixlev = in.Next() % 3;
    s.bsi.surmixlev = in.Next() % 3;
    if (in.Next() & 1)
        s.bsi.xbsi1 = a52::ExtendedBsi1{in.Next() % 4, in.Next() % 8, 3 + in.Next() % 5, in.Next() % 8, 3 + in.Next() % 5};
    if (in.Next() & 1)
        s.bsi.xbsi2 = a52::ExtendedBsi2{in.Next() % 4, in.Next() % 4, in.Next() % 2};

    a52::Encoder encoder(s);
    if (!encoder.Error().empty())
        return 0;
    const int channels = encoder.Channels();
    std::vector<std::vector<float>> pcm(std::size_t(channels), std::vector<float>(a52::kFrameSamples));
    for (std::int64_t frame = 0; frame < 3; ++frame) {
        for (auto& channel : pcm)
            for (float& v : channel)
                v = in.Sample();
        std::vector<std::span<const float>> spans(pcm.begin(), pcm.end());
        const auto bytes = encoder.EncodeFrame(spans, frame + in.Next());
        if (!bytes.empty())
            CheckFrame(bytes);
    }
    return 0;
}
