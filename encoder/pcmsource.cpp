#include "pcmsource.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool IsPcm(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S16LE: case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_S24LE: case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_S32LE: case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_F32LE: case AV_CODEC_ID_PCM_F32BE:
    case AV_CODEC_ID_PCM_F64LE: case AV_CODEC_ID_PCM_F64BE:
        return true;
    default:
        return false;
    }
}

// The wav demuxer, told to read past the declared size: where the audio ends is ours to say.
int OpenWav(const std::string& path, AvPtr<AVFormatContext>& format)
{
    AVDictionary* raw = nullptr;
    av_dict_set(&raw, "ignore_length", "1", 0);
    // Without this the first read buffers 5 MB to sniff for compressed audio
    // dressed as PCM: a long stall before every run of frames.
    av_dict_set(&raw, "probesize", "32", 0);
    av_dict_set(&raw, "max_size", "65536", 0); // bytes per packet: 4096 would mean a 5.1 frame in five
    AvPtr<AVDictionary> options(raw);
    AVFormatContext* context = nullptr;
    const int rc = avformat_open_input(&context, path.c_str(), av_find_input_format("wav"), &raw);
    options.release();
    options.reset(raw);
    format.reset(context);
    return rc;
}

} // namespace

InputFormatResult ReadInputFormat(const std::string& path, const WavExtent& extent)
{
    InputFormatResult result;
    AvPtr<AVFormatContext> format;
    const int rc = OpenWav(path, format);
    if (rc < 0) {
        result.error = "not a readable WAV file (" + AvError(rc) + ")";
        return result;
    }
    if (format->nb_streams < 1 || format->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
        result.error = "no audio stream";
        return result;
    }
    const AVCodecParameters* par = format->streams[0]->codecpar;
    InputFormat& in = result.format;
    in.sampleFormat = avcodec_get_name(par->codec_id);
    in.channels = par->ch_layout.nb_channels;
    in.mask = par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? par->ch_layout.u.mask : 0;
    in.sampleRate = par->sample_rate;
    in.blockAlign = par->block_align;
    if (!IsPcm(par->codec_id)) {
        result.error = "unsupported sample format " + in.sampleFormat +
                       " (8/16/24/32-bit integer or 32/64-bit float PCM are read)";
        return result;
    }
    if (in.channels < 1) {
        result.error = "the WAV declares no channels";
        return result;
    }
    if (in.sampleRate < 1) {
        result.error = "the WAV declares no sample rate";
        return result;
    }
    const int bytesPerSample = av_get_bits_per_sample(par->codec_id) / 8;
    if (in.blockAlign != in.channels * bytesPerSample) {
        result.error = "block alignment " + std::to_string(in.blockAlign) + " does not fit " +
                       std::to_string(in.channels) + " channels of " + in.sampleFormat;
        return result;
    }
    in.samples = std::max<std::int64_t>(0, extent.audioEnd - extent.dataOffset) / in.blockAlign;
    return result;
}

std::int64_t FrameCount(const SourceConfig& config)
{
    std::int64_t samples = config.input.samples;
    if (config.outputRate != config.input.sampleRate)
        samples = av_rescale_rnd(samples, config.outputRate, config.input.sampleRate, AV_ROUND_UP);
    return (samples + kEncoderDelay + kFrameSamples - 1) / kFrameSamples;
}

bool PcmSource::Fail(const std::string& what, int code)
{
    if (error_.empty())
        error_ = what + (code < 0 ? " (" + AvError(code) + ")" : "");
    finished_ = true;
    return false;
}

PcmSource::PcmSource(const SourceConfig& config, std::int64_t firstFrame) : config_(config)
{
    av_channel_layout_from_mask(&layout_, config.channelMask);
    packet_.reset(av_packet_alloc());
    decoded_.reset(av_frame_alloc());
    converted_.reset(av_frame_alloc());
    filtered_.reset(av_frame_alloc());
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, config.input.channels, 2 * kFrameSamples));
    endSample_ = config.input.samples;
    nextSample_ = firstFrame * kFrameSamples;

    int rc = OpenWav(config.path, format_);
    if (rc < 0) {
        Fail("cannot open the input", rc);
        return;
    }
    const AVCodecParameters* par = format_->streams[0]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!codec || !decoder_ || avcodec_parameters_to_context(decoder_.get(), par) < 0 ||
        (rc = avcodec_open2(decoder_.get(), codec, nullptr)) < 0) {
        Fail("cannot open the PCM decoder", rc);
        return;
    }

    SwrContext* swr = nullptr;
    rc = swr_alloc_set_opts2(&swr, &layout_, AV_SAMPLE_FMT_FLTP, config.outputRate, &layout_,
                             decoder_->sample_fmt, config.input.sampleRate, 0, nullptr);
    resampler_.reset(swr);
    if (rc < 0 || (rc = swr_init(swr)) < 0) {
        Fail("cannot set up the sample conversion", rc);
        return;
    }

    if (!config.filters.empty()) {
        graph_.reset(avfilter_graph_alloc());
        graph_->nb_threads = 1; // threads here only slow a filter chain this short
        char layoutText[128] = {};
        av_channel_layout_describe(&layout_, layoutText, sizeof layoutText);
        const std::string args = "time_base=1/" + std::to_string(config.outputRate) +
                                 ":sample_rate=" + std::to_string(config.outputRate) +
                                 ":sample_fmt=fltp:channel_layout=" + layoutText;
        rc = avfilter_graph_create_filter(&graphIn_, avfilter_get_by_name("abuffer"), "in", args.c_str(),
                                          nullptr, graph_.get());
        if (rc >= 0)
            rc = avfilter_graph_create_filter(&graphOut_, avfilter_get_by_name("abuffersink"), "out", nullptr,
                                              nullptr, graph_.get());
        if (rc >= 0) {
            const AVSampleFormat formats[] = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_NONE};
            rc = av_opt_set_int_list(graphOut_, "sample_fmts", formats, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
        }
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = graphIn_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = graphOut_;
        if (rc >= 0)
            rc = avfilter_graph_parse_ptr(graph_.get(), config.filters.c_str(), &inputs, &outputs, nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        if (rc >= 0)
            rc = avfilter_graph_config(graph_.get(), nullptr);
        if (rc < 0) {
            Fail("cannot set up the filters '" + config.filters + "'", rc);
            return;
        }
    }

    if (nextSample_ > 0) {
        const AVStream* stream = format_->streams[0];
        const std::int64_t ts = av_rescale_q(nextSample_, AVRational{1, config.input.sampleRate}, stream->time_base);
        rc = av_seek_frame(format_.get(), 0, ts, AVSEEK_FLAG_BACKWARD);
        if (rc < 0)
            Fail("cannot seek in the input", rc);
    }
}

bool PcmSource::Next(AVFrame* frame)
{
    while (!finished_ && av_audio_fifo_size(fifo_.get()) < kFrameSamples)
        if (!Refill())
            break;
    if (!error_.empty() || av_audio_fifo_size(fifo_.get()) < kFrameSamples)
        return false;
    // The frame keeps its buffer from call to call unless the encoder still holds it.
    if (frame->nb_samples != kFrameSamples) {
        av_frame_unref(frame);
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->nb_samples = kFrameSamples;
        frame->sample_rate = config_.outputRate;
        av_channel_layout_copy(&frame->ch_layout, &layout_);
        if (av_frame_get_buffer(frame, 0) < 0)
            return Fail("out of memory", 0);
    } else if (av_frame_make_writable(frame) < 0) {
        return Fail("out of memory", 0);
    }
    av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->extended_data), kFrameSamples);
    return true;
}

// Reads one packet's worth of samples into the FIFO; at the end, adds the tail.
bool PcmSource::Refill()
{
    if (nextSample_ >= endSample_)
        return Finish();
    const int rc = av_read_frame(format_.get(), packet_.get());
    if (rc == AVERROR_EOF)
        return Finish();
    if (rc < 0)
        return Fail("cannot read the input", rc);

    // Keep only the samples in [nextSample_, endSample_), located by the packet's byte position.
    const int align = config_.input.blockAlign;
    const std::int64_t first = (packet_->pos - config_.extent.dataOffset) / align;
    std::int64_t count = packet_->size / align;
    std::int64_t skip = std::max<std::int64_t>(0, nextSample_ - first);
    count = std::min(count, endSample_ - first);
    if (packet_->pos < 0 || first > nextSample_) {
        av_packet_unref(packet_.get());
        return Fail("lost the place in the input", 0);
    }
    if (count <= skip) {
        av_packet_unref(packet_.get());
        return true;
    }
    packet_->data += skip * align;
    packet_->size = int((count - skip) * align);
    nextSample_ = first + count;

    int sent = avcodec_send_packet(decoder_.get(), packet_.get());
    av_packet_unref(packet_.get());
    if (sent < 0)
        return Fail("cannot decode the samples", sent);
    while (true) {
        const int got = avcodec_receive_frame(decoder_.get(), decoded_.get());
        if (got == AVERROR(EAGAIN))
            return true;
        if (got < 0)
            return Fail("cannot decode the samples", got);
        const bool ok = Push(decoded_.get());
        av_frame_unref(decoded_.get());
        if (!ok)
            return false;
    }
}

// Converts (and resamples) decoded samples, or flushes the resampler when given null.
bool PcmSource::Push(AVFrame* decoded)
{
    const int inSamples = decoded ? decoded->nb_samples : 0;
    const int room = swr_get_out_samples(resampler_.get(), inSamples);
    if (room <= 0)
        return true;
    // One buffer, grown when a packet needs more: no allocation per packet.
    AVFrame* out = converted_.get();
    if (room > convertedCapacity_ || !av_frame_is_writable(out)) {
        av_frame_unref(out);
        out->format = AV_SAMPLE_FMT_FLTP;
        out->nb_samples = std::max(room, convertedCapacity_);
        out->sample_rate = config_.outputRate;
        av_channel_layout_copy(&out->ch_layout, &layout_);
        if (av_frame_get_buffer(out, 0) < 0)
            return Fail("out of memory", 0);
        convertedCapacity_ = out->nb_samples;
    }
    const int got = swr_convert(resampler_.get(), out->extended_data, room,
                                decoded ? const_cast<const uint8_t**>(decoded->extended_data) : nullptr, inSamples);
    if (got < 0)
        return Fail("cannot convert the samples", got);
    out->nb_samples = got;
    if (got == 0)
        return true;
    return PushFiltered(out);
}

// Runs converted samples through the filters (if any) into the FIFO; null flushes the filters.
bool PcmSource::PushFiltered(AVFrame* frame)
{
    if (!graph_) {
        if (frame && av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(frame->extended_data),
                                         frame->nb_samples) < frame->nb_samples)
            return Fail("out of memory", 0);
        return true;
    }
    int rc = av_buffersrc_add_frame_flags(graphIn_, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (rc < 0)
        return Fail("cannot filter the samples", rc);
    while ((rc = av_buffersink_get_frame(graphOut_, filtered_.get())) >= 0) {
        const int n = filtered_->nb_samples;
        const int written = av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(filtered_->extended_data), n);
        av_frame_unref(filtered_.get());
        if (written < n)
            return Fail("out of memory", 0);
    }
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
        return Fail("cannot filter the samples", rc);
    return true;
}

// End of the audio: flush, then 256 samples of silence so that the encoder's
// delay does not swallow the last samples, then silence to a whole frame.
bool PcmSource::Finish()
{
    if (finished_)
        return false;
    if (config_.outputRate != config_.input.sampleRate && !Push(nullptr))
        return false;
    if (graph_ && !PushFiltered(nullptr))
        return false;
    const int have = av_audio_fifo_size(fifo_.get());
    const int total = (have + kEncoderDelay + kFrameSamples - 1) / kFrameSamples * kFrameSamples;
    const int silence = total - have;
    std::vector<std::vector<float>> zeros(config_.input.channels, std::vector<float>(silence, 0.0f));
    std::vector<void*> planes;
    for (auto& plane : zeros)
        planes.push_back(plane.data());
    if (av_audio_fifo_write(fifo_.get(), planes.data(), silence) < silence)
        return Fail("out of memory", 0);
    finished_ = true;
    return true;
}
