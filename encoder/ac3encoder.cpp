#include "ac3encoder.h"

Ac3Encoder::Ac3Encoder(const Ac3Settings& settings)
{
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
        const bool ok = sink(*packet_);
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
