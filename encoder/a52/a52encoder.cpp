#include "a52encoder.h"

#include "bandwidth_tables.h"
#include "framepack.h"

#include <algorithm>
#include <cmath>

namespace a52 {

namespace {

int SampleRateCode(int rate)
{
    const auto it = std::find(kSampleRates.begin(), kSampleRates.end(), rate);
    return it == kSampleRates.end() ? -1 : int(it - kSampleRates.begin());
}

int RateIndex(int kbps)
{
    const auto it = std::find(kBitRatesKbps.begin(), kBitRatesKbps.end(), kbps);
    return it == kBitRatesKbps.end() ? -1 : int(it - kBitRatesKbps.begin());
}

// Below this a channel's share of a frame is all side information and no
// audio: such rates are refused rather than filled with noise.
constexpr int kMinFrameBitsPerChannel = 256;
constexpr float kMaxSample = 4.0f;

} // namespace

int BandwidthCode(const EncoderSettings& s)
{
    if (s.bandwidthCode >= 0)
        return std::min(s.bandwidthCode, 60);
    const int fscod = std::max(0, SampleRateCode(s.sampleRate));
    const int rate = std::max(0, RateIndex(s.bitRateKbps));
    const int fbw = kFullChannels[std::size_t(s.acmod & 7)];
    return kAutoBandwidthCode[std::size_t(fbw - 1)][std::size_t(fscod)][std::size_t(rate)];
}

std::int64_t StreamOffset(const EncoderSettings& s, std::int64_t frameIndex)
{
    return StreamBytesBefore(std::max(0, SampleRateCode(s.sampleRate)), std::max(0, RateIndex(s.bitRateKbps)),
                             frameIndex);
}

Encoder::Encoder(const EncoderSettings& settings)
{
    const int fscod = SampleRateCode(settings.sampleRate);
    const int rate = RateIndex(settings.bitRateKbps);
    if (fscod < 0) {
        error_ = std::to_string(settings.sampleRate) + " Hz is not an A/52 sample rate";
        return;
    }
    if (rate < 0) {
        error_ = std::to_string(settings.bitRateKbps) + " kbit/s is not an A/52 bit rate";
        return;
    }
    if (settings.acmod < 0 || settings.acmod > 7) {
        error_ = "audio coding mode " + std::to_string(settings.acmod) + " does not exist";
        return;
    }
    FrameSetup setup;
    setup.bsi = settings.bsi;
    setup.bsi.fscod = fscod;
    setup.bsi.acmod = settings.acmod;
    setup.bsi.lfeon = settings.lfe;
    setup.rateIndex = rate;
    setup.bandwidthCode = BandwidthCode(settings);
    setup.rematrixing = settings.rematrixing;
    setup.coupling = settings.coupling;
    channels_ = setup.bsi.Channels();
    roomy_ = 8 * FrameBytes(fscod, 2 * rate) >= kMinFrameBitsPerChannel * channels_;
    frames_ = std::make_unique<FrameEncoder>(setup);
    input_.assign(std::size_t(channels_), std::vector<float>(kFrameInputSamples, 0.0f));
}

Encoder::~Encoder() = default;

void Encoder::Reset()
{
    for (auto& channel : input_)
        std::fill(channel.begin(), channel.end(), 0.0f);
}

std::span<const std::uint8_t> Encoder::EncodeFrame(std::span<const std::span<const float>> channels,
                                                   std::int64_t frameIndex)
{
    if (!frames_)
        return {};
    std::array<const float*, kMaxChannels> input{};
    for (int c = 0; c < channels_; ++c) {
        auto& buffer = input_[std::size_t(c)];
        // The last block of the previous frame moves to the front.
        std::copy(buffer.end() - kBlockSamples, buffer.end(), buffer.begin());
        const auto fresh = channels[std::size_t(c)];
        const std::size_t n = std::min<std::size_t>(fresh.size(), kFrameSamples);
        // Float input may hold anything: keep overs (they clip in the quantiser)
        // but nothing that would overflow an integer conversion downstream.
        std::transform(fresh.begin(), fresh.begin() + std::ptrdiff_t(n), buffer.begin() + kBlockSamples,
                       [](float v) { return std::isfinite(v) ? std::clamp(v, -kMaxSample, kMaxSample) : 0.0f; });
        std::fill(buffer.begin() + kBlockSamples + std::ptrdiff_t(n), buffer.end(), 0.0f);
        input[std::size_t(c)] = buffer.data();
    }
    const auto bytes = roomy_ ? frames_->Encode(std::span(input).first(std::size_t(channels_)), frameIndex)
                              : std::span<const std::uint8_t>();
    if (bytes.empty())
        error_ = "the bit rate is too low for " + std::to_string(channels_) + " channels";
    return bytes;
}

} // namespace a52
