#include "pcmsource.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Bytes read per packet: a few frames of 5.1 at a time.
constexpr std::int64_t kReadBytes = 64 * 1024;

} // namespace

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
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, layout_.nb_channels, 2 * kFrameSamples));
    endSample_ = config.input.samples;
    nextSample_ = firstFrame * kFrameSamples;

    fd_ = open(config.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        Fail("cannot open the input (" + std::string(std::strerror(errno)) + ")", 0);
        return;
    }
    const auto id = AVCodecID(config.input.codecId);
    const AVCodec* codec = avcodec_find_decoder(id);
    decoder_.reset(avcodec_alloc_context3(codec));
    int rc = 0;
    if (codec && decoder_) {
        decoder_->sample_rate = config.input.sampleRate;
        decoder_->block_align = config.input.blockAlign;
        av_channel_layout_default(&decoder_->ch_layout, config.input.channels);
    }
    if (!codec || !decoder_ || (rc = avcodec_open2(decoder_.get(), codec, nullptr)) < 0) {
        Fail("cannot open the PCM decoder", rc);
        return;
    }

    // The remix is the resampler's matrix: no further pass over the samples.
    AVChannelLayout inLayout{};
    if (config.remix.empty())
        av_channel_layout_copy(&inLayout, &layout_);
    else
        av_channel_layout_default(&inLayout, config.input.channels);
    SwrContext* swr = nullptr;
    rc = swr_alloc_set_opts2(&swr, &layout_, AV_SAMPLE_FMT_FLTP, config.outputRate, &inLayout,
                             decoder_->sample_fmt, config.input.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    resampler_.reset(swr);
    if (rc >= 0 && !config.remix.empty()) {
        std::vector<double> matrix;
        for (const auto& row : config.remix)
            matrix.insert(matrix.end(), row.begin(), row.end());
        rc = swr_set_matrix(swr, matrix.data(), config.input.channels);
    }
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

}

PcmSource::~PcmSource()
{
    if (fd_ >= 0)
        close(fd_);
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
    // The samples lie at a known place: read them straight from there.
    const int align = config_.input.blockAlign;
    const std::int64_t count = std::min(endSample_ - nextSample_, std::max<std::int64_t>(1, kReadBytes / align));
    if (av_new_packet(packet_.get(), int(count * align)) < 0)
        return Fail("out of memory", 0);
    const std::int64_t offset = config_.extent.dataOffset + nextSample_ * align;
    std::int64_t filled = 0;
    while (filled < packet_->size) {
        const ssize_t n = pread(fd_, packet_->data + filled, std::size_t(packet_->size - filled), offset + filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            av_packet_unref(packet_.get());
            return Fail("cannot read the input (" + std::string(std::strerror(errno)) + ")", 0);
        }
        if (n == 0)
            break;                       // the file shrank while we read it
        filled += n;
    }
    packet_->size = int(filled / align * align);
    if (packet_->size == 0) {
        av_packet_unref(packet_.get());
        return Finish();
    }
    nextSample_ += packet_->size / align;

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
    std::vector<std::vector<float>> zeros(std::size_t(layout_.nb_channels), std::vector<float>(silence, 0.0f));
    std::vector<void*> planes;
    for (auto& plane : zeros)
        planes.push_back(plane.data());
    if (av_audio_fifo_write(fifo_.get(), planes.data(), silence) < silence)
        return Fail("out of memory", 0);
    finished_ = true;
    return true;
}
