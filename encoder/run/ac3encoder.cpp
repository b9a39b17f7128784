/*
 * Feeds libavutil's planar float frames to the A/52 core. The constructor works out which plane
 * holds each coded channel, and Encode and Prime then hand the core views of those planes in that
 * order, without copying samples here. The error text is set by the constructor or by an Encode
 * that finds no fit, so it is to be checked before the first frame. The static methods need only
 * the settings.
 */
#include "run/ac3encoder.h"

#include <algorithm>
#include <vector>

namespace {

// A/52 puts the channels in the order L C R Ls Rs (a single surround in the
// Ls place), LFE last; the frame holds them in channel-mask order.
int A52Rank(std::uint64_t bit)
{
    if (bit == AV_CH_FRONT_LEFT) return 0;
    if (bit == AV_CH_FRONT_CENTER) return 1;
    if (bit == AV_CH_FRONT_RIGHT) return 2;
    if (bit == AV_CH_BACK_LEFT || bit == AV_CH_SIDE_LEFT || bit == AV_CH_BACK_CENTER) return 3;
    if (bit == AV_CH_BACK_RIGHT || bit == AV_CH_SIDE_RIGHT) return 4;
    if (bit == AV_CH_LOW_FREQUENCY) return 6;
    // Other positions sort behind the surrounds but ahead of the LFE.
    return 5;
}

} // namespace

Ac3Encoder::Ac3Encoder(const Ac3Settings& settings)
{
    core_ = std::make_unique<a52::Encoder>(settings.core);
    error_ = core_->Error();
    std::vector<std::pair<int, int>> ranked; // (rank, index in the frame)
    int index = 0;
    // Planes follow the ascending bits of the mask, so counting the set bits gives each channel's
    // plane.
    for (int bit = 0; bit < 64; ++bit)
        if (settings.channelMask >> bit & 1)
            ranked.emplace_back(A52Rank(std::uint64_t(1) << bit), index++);
    // For 5.1 with back surrounds the planes L R C LFE Ls Rs get the ranks 0 2 1 6 3 4, which
    // makes order_ 0 2 1 4 5 3.
    std::stable_sort(ranked.begin(), ranked.end());
    if (error_.empty() && int(ranked.size()) != core_->Channels())
        error_ = "the channel mask does not match the audio coding mode";
    for (std::size_t i = 0; i < ranked.size() && i < order_.size(); ++i)
        order_[i] = ranked[i].second;
}

bool Ac3Encoder::Encode(AVFrame* frame, const PacketSink& sink)
{
    std::array<std::span<const float>, a52::kMaxChannels> channels;
    const int count = core_->Channels();
    for (int c = 0; c < count; ++c)
        channels[std::size_t(c)] = {reinterpret_cast<const float*>(frame->extended_data[order_[std::size_t(c)]]),
                                    std::size_t(frame->nb_samples)};
    // The core wants a frame number, not a sample position: a pts of twice kFrameSamples becomes
    // frame 2.
    const auto bytes = core_->EncodeFrame(std::span(channels).first(std::size_t(count)), frame->pts / a52::kFrameSamples);
    if (bytes.empty()) {
        error_ = "no bit allocation fits: the bit rate is too low for " + std::to_string(count) + " channels";
        return false;
    }
    return sink(bytes);
}

bool Ac3Encoder::Prime(AVFrame* frame)
{
    std::array<std::span<const float>, a52::kMaxChannels> channels;
    const int count = core_->Channels();
    for (int c = 0; c < count; ++c)
        channels[std::size_t(c)] = {reinterpret_cast<const float*>(frame->extended_data[order_[std::size_t(c)]]),
                                    std::size_t(frame->nb_samples)};
    // The channels must be in the same order as in Encode, since the same core goes on to encode
    // them.
    core_->Prime(std::span(channels).first(std::size_t(count)));
    return true;
}

int Ac3Encoder::PrimingFrames(const Ac3Settings& settings)
{
    // A temporary core is built just to answer this.
    return a52::Encoder(settings.core).PrimingFrames();
}

bool Ac3Encoder::VariableFrameSize(const Ac3Settings& settings)
{
    return settings.core.quality.has_value();
}

std::int64_t Ac3Encoder::StreamOffset(const Ac3Settings& settings, std::int64_t frame)
{
    return a52::StreamOffset(settings.core, frame);
}

AvPtr<AVFrame> Ac3Encoder::SilentFrame(const Ac3Settings& settings, std::int64_t index)
{
    AvPtr<AVFrame> frame(av_frame_alloc());
    if (!frame)
        return frame;
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->nb_samples = a52::kFrameSamples;
    frame->sample_rate = settings.sampleRate;
    frame->pts = index * a52::kFrameSamples;   // the index sets the frame's size at 44.1 kHz
    av_channel_layout_from_mask(&frame->ch_layout, settings.channelMask);
    // Format, sample count and layout must be set by now, as they determine the size of the
    // planes.
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    // The new buffer is not cleared by the allocation, so silence has to be written.
    for (int ch = 0; ch < frame->ch_layout.nb_channels; ++ch)
        std::fill_n(reinterpret_cast<float*>(frame->extended_data[ch]), frame->nb_samples, 0.0f);
    return frame;
}
