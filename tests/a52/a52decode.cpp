#include "a52decode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

// The log callback is process-wide; the tests decode on one thread.
std::string* logSink = nullptr;

void CollectLog(void* avcl, int level, const char* fmt, va_list args)
{
    if (level > AV_LOG_ERROR)
        return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(avcl, level, fmt, args, line, sizeof line, &prefix);
    if (logSink)
        *logSink += line;
}

} // namespace

ReferenceDecode DecodeReference(std::span<const std::uint8_t> stream)
{
    ReferenceDecode result;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AC3);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->err_recognition = AV_EF_CRCCHECK | AV_EF_BITSTREAM;
    av_opt_set_double(c->priv_data, "drc_scale", 0.0, 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    logSink = &result.complaints;
    av_log_set_callback(CollectLog);
    if (avcodec_open2(c, codec, nullptr) < 0)
        result.complaints += "cannot open the decoder\n";

    std::size_t pos = 0;
    int index = 0;
    while (result.complaints.empty() && pos + 5 <= stream.size()) {
        // Frame size from fscod and frmsizecod, as any demuxer would.
        const int fscod = stream[pos + 4] >> 6, code = stream[pos + 4] & 63;
        static constexpr int kbps[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
                                         192, 224, 256, 320, 384, 448, 512, 576, 640};
        if (stream[pos] != 0x0B || stream[pos + 1] != 0x77 || fscod == 3 || code > 37) {
            result.complaints += "frame " + std::to_string(index) + ": no sync frame header\n";
            break;
        }
        const int words = fscod == 0 ? 2 * kbps[code / 2]
                          : fscod == 2 ? 3 * kbps[code / 2]
                                       : kbps[code / 2] * 320 / 147 + (code & 1);
        const std::size_t size = std::size_t(2 * words);
        if (pos + size > stream.size()) {
            result.complaints += "frame " + std::to_string(index) + ": truncated\n";
            break;
        }
        av_new_packet(packet, int(size));
        std::copy_n(stream.data() + pos, size, packet->data);
        int rc = avcodec_send_packet(c, packet);
        av_packet_unref(packet);
        if (rc < 0)
            result.complaints += "frame " + std::to_string(index) + ": rejected\n";
        while ((rc = avcodec_receive_frame(c, frame)) >= 0) {
            const int channels = frame->ch_layout.nb_channels;
            result.sampleRate = frame->sample_rate;
            result.channels.resize(std::size_t(channels));
            for (int ch = 0; ch < channels; ++ch) {
                const float* data = reinterpret_cast<const float*>(frame->extended_data[ch]);
                result.channels[std::size_t(ch)].insert(result.channels[std::size_t(ch)].end(), data,
                                                        data + frame->nb_samples);
            }
            av_frame_unref(frame);
        }
        pos += size;
        ++index;
    }
    logSink = nullptr;
    av_log_set_callback(av_log_default_callback);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&c);
    return result;
}

double SnrDb(std::span<const float> reference, std::span<const float> decoded)
{
    double signal = 0, noise = 0;
    const std::size_t n = std::min(reference.size(), decoded.size());
    for (std::size_t i = 0; i < n; ++i) {
        signal += double(reference[i]) * reference[i];
        const double e = double(reference[i]) - decoded[i];
        noise += e * e;
    }
    return 10 * std::log10((signal + 1e-30) / (noise + 1e-30));
}
