// The A/52 core fed random settings, switches and PCM: it must not crash or trip the sanitizers,
// and every frame it returns must walk clean (sync word, size from its own header, both CRCs).
// The block-switch detector and DRC see the same samples, as the frame driver will feed them.

#include "a52encoder.h"
#include "drc.h"
#include "transient.h"

extern "C" {
#include <libavutil/crc.h>
}

#include <cstdio>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    int Pick(int lo, int hi) { return lo + Next() % (hi - lo + 1); }
    bool Flag() { return Next() & 1; }
    std::size_t Left() const { return size_ - at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "a52core_fuzz: bad frame: %s\n", what);
    std::abort();
}

// Words per frame from the header's own fscod and frmsizecod, as a decoder reads them.
int FrameBytes(int fscod, int frmsizecod)
{
    static constexpr int kKbps[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
    const int kbps = kKbps[frmsizecod / 2];
    if (fscod == 0)
        return 4 * kbps;
    if (fscod == 2)
        return 6 * kbps;
    return 2 * (kbps * 1000 * 1536 / 44100 / 16 + (frmsizecod & 1));
}

void Walk(std::span<const std::uint8_t> frame, const a52::EncoderSettings& settings, std::int64_t index)
{
    if (frame.size() < 8 || frame[0] != 0x0B || frame[1] != 0x77)
        Fail("sync word");
    const int fscod = frame[4] >> 6, frmsizecod = frame[4] & 0x3F;
    if (fscod == 3 || frmsizecod >= 38 || std::size_t(FrameBytes(fscod, frmsizecod)) != frame.size())
        Fail("frame size");
    // With a quality target each frame takes its own size; otherwise the stream fixes it.
    if (!settings.quality &&
        a52::StreamOffset(settings, index + 1) - a52::StreamOffset(settings, index) != std::int64_t(frame.size()))
        Fail("frame size against the stream's");
    const auto* table = av_crc_get_table(AV_CRC_16_ANSI);
    const std::size_t words = frame.size() / 2;
    const std::size_t crc1Bytes = 2 * ((words >> 1) + (words >> 3));
    if (av_crc(table, 0, frame.data() + 2, crc1Bytes - 2) != 0)
        Fail("crc1");
    if (av_crc(table, 0, frame.data() + 2, frame.size() - 2) != 0)
        Fail("crc2");
    if ((frame[5] >> 3) != settings.bsi.Bsid() || (frame[6] >> 5) != settings.acmod)
        Fail("bsid or acmod");
}

float Sample(Bytes& in, int mode)
{
    switch (mode) {
    case 0: { // 16-bit PCM
        const auto v = std::int16_t(in.Next() | (in.Next() << 8));
        return float(v) / 32768.0f;
    }
    case 1: { // any float a float WAV may hold: far beyond full scale, infinite, NaN
        std::uint32_t bits = std::uint32_t(in.Next()) | std::uint32_t(in.Next()) << 8 | std::uint32_t(in.Next()) << 16 |
                             std::uint32_t(in.Next()) << 24;
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    default: // loud square-ish waves and silence: the extremes of the allocation
        return float(int(in.Next() % 3) - 1);
    }
}

// A fresh DrcGain primes seconds of silence; building each one once keeps the runs on the encoder.
a52::DrcGain FreshDrc(a52::DrcProfile profile, int dialnorm, int sampleRate)
{
    static std::map<std::tuple<int, int, int>, a52::DrcGain> built;
    const auto key = std::make_tuple(int(profile), dialnorm, sampleRate);
    auto at = built.find(key);
    if (at == built.end())
        at = built.emplace(key, a52::DrcGain(profile, dialnorm, sampleRate)).first;
    return at->second;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    static constexpr int kRates[4] = {48000, 44100, 32000, 22050};
    static constexpr int kKbps[20] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640, 1000};
    a52::EncoderSettings s;
    s.sampleRate = kRates[in.Pick(0, 3)];
    s.bitRateKbps = kKbps[in.Pick(0, 19)];
    s.acmod = in.Pick(0, 7);
    s.lfe = in.Flag();
    s.bandwidthCode = in.Pick(-1, 63);
    s.rematrixing = in.Flag();
    s.bsi.bsmod = in.Pick(0, 7);
    s.bsi.cmixlev = in.Pick(0, 2);
    s.bsi.surmixlev = in.Pick(0, 2);
    s.bsi.dsurmod = in.Pick(0, 2);
    s.bsi.dialnorm = in.Pick(1, 31);
    s.bsi.dialnorm2 = in.Pick(1, 31);
    if (in.Flag())
        s.bsi.compr = in.Next();
    if (in.Flag())
        s.bsi.compr2 = in.Next();
    s.bsi.copyright = in.Flag();
    s.bsi.original = in.Flag();
    if (in.Flag())
        s.bsi.xbsi1 = a52::ExtendedBsi1{in.Pick(0, 2), in.Pick(0, 7), in.Pick(0, 7), in.Pick(0, 7), in.Pick(0, 7)};
    if (in.Flag())
        s.bsi.xbsi2 = a52::ExtendedBsi2{in.Pick(0, 2), in.Pick(0, 2), in.Pick(0, 1)};
    const auto profile = a52::DrcProfile(in.Pick(0, 4));
    // The strategy switches the frame driver carries out itself.
    s.coupling = in.Flag();
    s.drcProfile = in.Flag() ? int(profile) : 5;
    s.blockSwitching = in.Flag();
    s.fastBitAllocation = in.Flag();
    s.variableBandwidth = in.Flag();
    if (in.Next() < 64)
        s.quality = in.Pick(1, 255) * 4;
    const int mode = in.Pick(0, 2);
    std::int64_t index = in.Pick(0, 255) * 37; // reaches the 44.1 kHz padding pattern's middle

    a52::Encoder encoder(s);
    if (!encoder.Error().empty())
        return 0;
    const int channels = encoder.Channels();
    std::vector<std::vector<float>> pcm(static_cast<std::size_t>(channels), std::vector<float>(a52::kFrameSamples));
    std::vector<std::span<const float>> spans(static_cast<std::size_t>(channels));
    // The strategies the frame driver runs on the same samples: block switching and DRC.
    const a52::TransientDetector detector(s.sampleRate);
    a52::DrcGain drc = FreshDrc(profile, s.bsi.dialnorm, s.sampleRate);
    std::vector<std::vector<float>> withLookback(static_cast<std::size_t>(channels),
                                                 std::vector<float>(a52::kTransientInputSamples));
    const int fullChannels = channels - (s.lfe ? 1 : 0);
    std::vector<std::span<const float>> fresh(static_cast<std::size_t>(fullChannels));
    for (int frames = 0; frames < 4 && in.Left() > 0; ++frames) {
        // A short last frame, as at the end of a file; otherwise whole frames.
        const std::size_t length = in.Flag() ? a52::kFrameSamples : std::size_t(in.Pick(0, 255)) * 6;
        for (int c = 0; c < channels; ++c) {
            for (std::size_t i = 0; i < length; ++i)
                pcm[std::size_t(c)][i] = Sample(in, mode);
            spans[std::size_t(c)] = std::span<const float>(pcm[std::size_t(c)]).first(length);
        }
        for (int c = 0; c < channels; ++c) {
            auto& buffer = withLookback[std::size_t(c)];
            std::copy(buffer.end() - 256, buffer.end(), buffer.begin());
            std::fill(std::copy_n(pcm[std::size_t(c)].begin(), length, buffer.begin() + 256), buffer.end(), 0.0f);
            (void)detector.Detect(buffer);
            if (c < fullChannels)
                fresh[std::size_t(c)] = std::span<const float>(buffer).subspan(256);
        }
        std::array<float, 6> powers{}, peaks{};
        a52::HalfBlockPowers(fresh, powers);
        a52::HalfBlockPeaks(fresh, peaks);
        const auto words = drc.NextFrame(powers, peaks);
        if (!std::isfinite(a52::ComprGainDb(words.compr)) || !std::isfinite(a52::DynrngGainDb(words.dynrng[5])))
            Fail("gain words");

        const auto frame = encoder.EncodeFrame(spans, index);
        if (frame.empty()) {
            if (encoder.Error().empty())
                Fail("no frame and no error");
            return 0;
        }
        Walk(frame, s, index);
        ++index;
        if (in.Next() == 0xFF)
            encoder.Reset();
    }
    return 0;
}
