#include "ac3encoder.h"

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
    return 5;
}

} // namespace

Ac3Encoder::Ac3Encoder(const Ac3Settings& settings)
{
    if (settings.useCore) {
        core_ = std::make_unique<a52::Encoder>(settings.core);
        error_ = core_->Error();
        std::vector<std::pair<int, int>> ranked; // (rank, index in the frame)
        int index = 0;
        for (int bit = 0; bit < 64; ++bit)
            if (settings.channelMask >> bit & 1)
                ranked.emplace_back(A52Rank(std::uint64_t(1) << bit), index++);
        std::stable_sort(ranked.begin(), ranked.end());
        if (error_.empty() && int(ranked.size()) != core_->Channels())
            error_ = "the channel mask does not match the audio coding mode";
        for (std::size_t i = 0; i < ranked.size() && i < order_.size(); ++i)
            order_[i] = ranked[i].second;
        return;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name("ac3");
    if (!codec) {
        error_ = "this libavcodec has no AC-3 encoder";
        return;
    }
    context_.reset(avcodec_alloc_context3(codec));
    packet_.reset(av_packet_alloc());
    AVCodecContext* c = context_.get();
    c->sample_rate = settings.sampleRate;
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->bit_rate = settings.bitRate;
    c->time_base = AVRational{1, settings.sampleRate};
    c->cutoff = settings.cutoffHz;
    av_channel_layout_from_mask(&c->ch_layout, settings.channelMask);

    AVDictionary* raw = nullptr;
    for (const auto& [key, value] : settings.privateOptions)
        av_dict_set(&raw, key.c_str(), value.c_str(), 0);
    const int rc = avcodec_open2(c, codec, &raw);
    AvPtr<AVDictionary> left(raw);
    if (rc < 0) {
        error_ = "the AC-3 encoder refused the settings (" + AvError(rc) + ")";
        return;
    }
    if (av_dict_count(raw) > 0)
        error_ = std::string("the AC-3 encoder does not know the option ") + av_dict_get(raw, "", nullptr,
                                                                                         AV_DICT_IGNORE_SUFFIX)->key;
}

bool Ac3Encoder::Encode(AVFrame* frame, const PacketSink& sink)
{
    return core_ ? EncodeWithCore(frame, sink) : EncodeWithLibavcodec(frame, sink);
}

bool Ac3Encoder::EncodeWithCore(AVFrame* frame, const PacketSink& sink)
{
    std::array<std::span<const float>, a52::kMaxChannels> channels;
    const int count = core_->Channels();
    for (int c = 0; c < count; ++c)
        channels[std::size_t(c)] = {reinterpret_cast<const float*>(frame->extended_data[order_[std::size_t(c)]]),
                                    std::size_t(frame->nb_samples)};
    const auto bytes = core_->EncodeFrame(std::span(channels).first(std::size_t(count)), frame->pts / a52::kFrameSamples);
    if (bytes.empty()) {
        error_ = "no bit allocation fits: the bit rate is too low for " + std::to_string(count) + " channels";
        return false;
    }
    return sink(bytes);
}

bool Ac3Encoder::Prime(AVFrame* frame)
{
    if (!core_)   // libavcodec's packet of the frame is dropped
        return Encode(frame, [](std::span<const std::uint8_t>) { return true; });
    std::array<std::span<const float>, a52::kMaxChannels> channels;
    const int count = core_->Channels();
    for (int c = 0; c < count; ++c)
        channels[std::size_t(c)] = {reinterpret_cast<const float*>(frame->extended_data[order_[std::size_t(c)]]),
                                    std::size_t(frame->nb_samples)};
    core_->Prime(std::span(channels).first(std::size_t(count)));
    return true;
}

int Ac3Encoder::PrimingFrames(const Ac3Settings& settings)
{
    if (!settings.useCore)
        return 1;
    return a52::Encoder(settings.core).PrimingFrames();
}

bool Ac3Encoder::VariableFrameSize(const Ac3Settings& settings)
{
    return settings.useCore && settings.core.quality.has_value();
}

bool Ac3Encoder::EncodeWithLibavcodec(AVFrame* frame, const PacketSink& sink)
{
    int rc = avcodec_send_frame(context_.get(), frame);
    if (rc == AVERROR(EINVAL)) {
        error_ = "no bit allocation fits: the bit rate is too low for " +
                 std::to_string(context_->ch_layout.nb_channels) + " channels";
        return false;
    }
    if (rc < 0) {
        error_ = AvError(rc);
        return false;
    }
    while ((rc = avcodec_receive_packet(context_.get(), packet_.get())) >= 0) {
        const bool ok = sink({packet_->data, std::size_t(packet_->size)});
        av_packet_unref(packet_.get());
        if (!ok)
            return false;
    }
    if (rc != AVERROR(EAGAIN)) {
        error_ = AvError(rc);
        return false;
    }
    return true;
}

std::int64_t Ac3Encoder::StreamOffset(const Ac3Settings& settings, std::int64_t frame)
{
    if (settings.useCore)
        return a52::StreamOffset(settings.core, frame);
    const std::int64_t kbps = settings.bitRate / 1000;
    switch (settings.sampleRate) {
    case 48000: return frame * kbps * 4;
    case 32000: return frame * kbps * 6;
    default:
        if (frame == 0)
            return 0;
        // libavcodec pads by a counter that restarts every 3675 frames (128 s):
        // whole periods of bits, then the period's first frame, the short one.
        return (frame - 1) / 3675 * kbps * 16000 + kbps * 1536000 / (44100 * 16) * 2;
    }
}

std::int64_t Ac3Encoder::SizePeriod(const Ac3Settings& settings)
{
    return settings.useCore || settings.sampleRate != 44100 ? 1 : 3675;
}
