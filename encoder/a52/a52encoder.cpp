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

// -q 1..1023 spread over the SNR indexes that matter: past about 700 (csnroffst 44)
// even silence needs the largest frame.
int QualitySnrIndex(int quality) { return std::clamp(quality, 0, 1023) * 11 / 16; }

constexpr int kMaxOnsetChannels = 2;
constexpr int kMaxOnsetBlocks = 2;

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

int NominalEndBin(const EncoderSettings& s)
{
    const int end = EndBinForBandwidth(BandwidthCode(s));
    if (!s.coupling || s.variableBandwidth)
        return end;
    const auto layout = ChooseCouplingLayout(s.acmod & 7, s.bitRateKbps, std::max(0, SampleRateCode(s.sampleRate)), end);
    return layout ? layout->EndBin() : end;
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
    setup.coupling = settings.coupling && !settings.variableBandwidth;
    setup.audibleBandwidth = settings.bandwidthCode == -1 &&
                             settings.bitRateKbps < kPlentifulKbpsPerChannel * setup.bsi.FullChannels();
    channels_ = setup.bsi.Channels();
    roomy_ = 8 * FrameBytes(fscod, 2 * rate) >= kMinFrameBitsPerChannel * channels_;
    frames_ = std::make_unique<FrameEncoder>(setup);
    settings_ = settings;
    fullChannels_ = setup.bsi.FullChannels();
    if (settings.drcProfile >= 0 && settings.drcProfile < int(DrcProfile::None))
        drc_.emplace(DrcProfile(settings.drcProfile), setup.bsi.dialnorm, settings.sampleRate);
    if (settings.blockSwitching)
        transients_.emplace(settings.sampleRate, double(settings.bitRateKbps) / setup.bsi.FullChannels());
    input_.assign(std::size_t(channels_), std::vector<float>(kFrameInputSamples, 0.0f));
}

Encoder::~Encoder() = default;

void Encoder::Reset()
{
    for (auto& channel : input_)
        std::fill(channel.begin(), channel.end(), 0.0f);
    if (drc_)
        drc_->Prime({}, {});
}

int Encoder::PrimingFrames() const
{
    if (!drc_)
        return 1;
    return 1 + (DrcGain::LookbackHalfBlocks(settings_.sampleRate) + kAudioBlocks - 1) / kAudioBlocks;
}

void Encoder::TakeSamples(std::span<const std::span<const float>> channels)
{
    for (int c = 0; c < channels_; ++c) {
        auto& buffer = input_[std::size_t(c)];
        // The last block of the previous frame moves to the front.
        std::copy(buffer.end() - kBlockSamples, buffer.end(), buffer.begin());
        const auto fresh = c < int(channels.size()) ? channels[std::size_t(c)] : std::span<const float>();
        const std::size_t n = std::min<std::size_t>(fresh.size(), kFrameSamples);
        std::copy_n(fresh.begin(), n, buffer.begin() + kBlockSamples);
        std::fill(buffer.begin() + kBlockSamples + std::ptrdiff_t(n), buffer.end(), 0.0f);
    }
}

// The strategies that look at the samples: block switching per channel and
// the gain words from the level of the full-bandwidth channels (LFE left out).
FrameControls Encoder::Decide()
{
    FrameControls controls;
    // An attack in a block's new samples lies in the second half of its window and the first
    // half of the next block's. Only the first switches: the next one's noise before the attack
    // stays within the same samples (those of the short transform that holds the attack), so
    // a second short pair would buy little for its bits.
    // All full-bandwidth channels switch together: FFmpeg's decoder, the first time the
    // channels of a block differ, overwrites the others' overlap with the first channel's
    // (a half-block of the wrong channel heard once after every start or seek).
    if (transients_)
        for (int c = 0; c < fullChannels_; ++c) {
            const auto attacks = transients_->Detect(input_[std::size_t(c)]);
            const auto onsets = transients_->Onsets(input_[std::size_t(c)]);
            for (int b = 0; b < kAudioBlocks; ++b) {
                if (attacks[std::size_t(b)])
                    std::fill_n(controls.blksw[std::size_t(b)].begin(), fullChannels_, true);
                if (onsets[std::size_t(b)])
                    controls.onset[std::size_t(b)] = true;
            }
        }
    // The onset boost serves a lone attack in one or two channels: onsets that crowd a frame
    // mask each other's pre-echo, and with more channels one channel's onset would take bits
    // from all of them (5.1 lost up to 1 dB of noise-to-mask ratio).
    if (fullChannels_ > kMaxOnsetChannels ||
        std::count(controls.onset.begin(), controls.onset.end(), true) > kMaxOnsetBlocks)
        controls.onset = {};
    // The block before an onset's lies before it as well (the previous frame's last block is
    // written already).
    for (int b = 0; b + 1 < kAudioBlocks; ++b)
        controls.leadIn[std::size_t(b)] = controls.onset[std::size_t(b + 1)];
    // Frames with short blocks keep the rate's band: the full band (and no coupling) there
    // cost generated castanets 0.3 dB of noise-to-mask ratio at 256 kbit/s stereo by the
    // gammatone model and 1 dB of pre-echo below the rate's band, real drum kits 0.1 dB.
    if (drc_) {
        std::array<std::span<const float>, kMaxFullChannels> fresh;
        for (int c = 0; c < fullChannels_; ++c)
            fresh[std::size_t(c)] = std::span<const float>(input_[std::size_t(c)]).subspan(kBlockSamples);
        std::array<float, kAudioBlocks> powers{}, peaks{};
        const auto channels = std::span<const std::span<const float>>(fresh).first(std::size_t(fullChannels_));
        HalfBlockPowers(channels, powers);
        HalfBlockPeaks(channels, peaks);
        const FrameDrc words = drc_->NextFrame(powers, peaks);
        std::array<int, kAudioBlocks> dynrng{};
        std::copy(words.dynrng.begin(), words.dynrng.end(), dynrng.begin());
        controls.dynrng = dynrng;
        controls.compr = words.compr;
    }
    if (settings_.quality)
        controls.qualityTarget = QualitySnrIndex(*settings_.quality);
    controls.variableBandwidth = settings_.variableBandwidth;
    controls.fastSearch = settings_.fastBitAllocation;
    return controls;
}

void Encoder::Prime(std::span<const std::span<const float>> channels)
{
    if (!frames_)
        return;
    TakeSamples(channels);
    if (drc_)
        Decide();
}

std::span<const std::uint8_t> Encoder::EncodeFrame(std::span<const std::span<const float>> channels,
                                                   std::int64_t frameIndex)
{
    if (!frames_)
        return {};
    TakeSamples(channels);
    frames_->SetControls(Decide());
    std::array<const float*, kMaxChannels> input{};
    for (int c = 0; c < channels_; ++c)
        input[std::size_t(c)] = input_[std::size_t(c)].data();
    const auto bytes = roomy_ ? frames_->Encode(std::span(input).first(std::size_t(channels_)), frameIndex)
                              : std::span<const std::uint8_t>();
    if (bytes.empty())
        error_ = "the bit rate is too low for " + std::to_string(channels_) + " channels";
    return bytes;
}

} // namespace a52
