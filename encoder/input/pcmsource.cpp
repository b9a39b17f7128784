#include "input/pcmsource.h"

#include "input/pcmunpack.h"
#include "input/samplestream.h"

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Bytes read at a time: a few frames of 5.1.
constexpr std::int64_t kReadBytes = 64 * 1024;
// From a stream, more at a time: each read takes the stream's lock.
constexpr std::int64_t kStreamReadBytes = 256 * 1024;

} // namespace

std::int64_t FrameCount(const SourceConfig& config)
{
    std::int64_t samples = config.input.samples;
    if (config.outputRate != config.input.sampleRate)
        samples = av_rescale_rnd(samples, config.outputRate, config.input.sampleRate, AV_ROUND_UP);
    return FrameCountFor(samples);
}

std::int64_t FrameCountFor(std::int64_t outputSamples)
{
    return (outputSamples + kEncoderDelay + kFrameSamples - 1) / kFrameSamples;
}

std::string PcmSource::EndedEarly(std::int64_t samplesThere) const
{
    // A run that starts further on may find nothing at its start: the file's size says more.
    struct stat info {};
    if (fstat(fd_, &info) == 0 && info.st_size >= config_.extent.dataOffset)
        samplesThere = std::min(samplesThere, (info.st_size - config_.extent.dataOffset) / config_.input.blockAlign);
    const double rate = config_.input.sampleRate;
    char text[160];
    std::snprintf(text, sizeof text, "the input ended early: %.3f s of audio where its header promised %.3f s",
                  double(samplesThere) / rate, double(endSample_) / rate);
    return text;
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
    converted_.reset(av_frame_alloc());
    filtered_.reset(av_frame_alloc());
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, layout_.nb_channels, 2 * kFrameSamples));
    endSample_ = config.input.samples;
    nextSample_ = firstFrame * kFrameSamples;

    if (config.stream)
        endSample_ = std::numeric_limits<std::int64_t>::max(); // until the stream ends
    else
        fd_ = open(config.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (!config.stream && fd_ < 0) {
        Fail("cannot open the input (" + std::string(std::strerror(errno)) + ")", 0);
        return;
    }
    int rc = 0;
    // The remix is the resampler's matrix: no further pass over the samples.
    AVChannelLayout inLayout{};
    if (config.remix.empty())
        av_channel_layout_copy(&inLayout, &layout_);
    else
        av_channel_layout_default(&inLayout, config.input.channels);
    SwrContext* swr = nullptr;
    rc = swr_alloc_set_opts2(&swr, &layout_, AV_SAMPLE_FMT_FLTP, config.outputRate, &inLayout,
                             UnpackedFormat(config.input), config.input.sampleRate, 0, nullptr);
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
        std::string why;
        filters_ = FilterLibrary::Get(&why);
        if (!filters_) {
            Fail(why, 0);
            return;
        }
        graph_ = FilterGraphPtr(filters_->graphAlloc(), FilterGraphDeleter{filters_});
        if (!graph_) {
            Fail("out of memory", 0);
            return;
        }
        graph_->nb_threads = 1; // threads here only slow a filter chain this short
        char layoutText[128] = {};
        av_channel_layout_describe(&layout_, layoutText, sizeof layoutText);
        const std::string args = "time_base=1/" + std::to_string(config.outputRate) +
                                 ":sample_rate=" + std::to_string(config.outputRate) +
                                 ":sample_fmt=fltp:channel_layout=" + layoutText;
        rc = filters_->createFilter(&graphIn_, filters_->getByName("abuffer"), "in", args.c_str(), nullptr,
                                    graph_.get());
        if (rc >= 0)
            rc = filters_->createFilter(&graphOut_, filters_->getByName("abuffersink"), "out", nullptr, nullptr,
                                        graph_.get());
        if (rc >= 0) {
            const AVSampleFormat formats[] = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_NONE};
            rc = av_opt_set_int_list(graphOut_, "sample_fmts", formats, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
        }
        AVFilterInOut* outputs = filters_->inoutAlloc();
        AVFilterInOut* inputs = filters_->inoutAlloc();
        if (!outputs || !inputs) {
            filters_->inoutFree(&inputs);
            filters_->inoutFree(&outputs);
            Fail("out of memory", 0);
            return;
        }
        outputs->name = av_strdup("in");
        outputs->filter_ctx = graphIn_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = graphOut_;
        if (rc >= 0)
            rc = filters_->parse(graph_.get(), config.filters.c_str(), &inputs, &outputs, nullptr);
        filters_->inoutFree(&inputs);
        filters_->inoutFree(&outputs);
        if (rc >= 0)
            rc = filters_->configure(graph_.get(), nullptr);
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

bool PcmSource::Restart(std::int64_t firstFrame)
{
    // Converting the format alone keeps no samples back: the converter holds nothing.
    if (graph_ || config_.outputRate != config_.input.sampleRate || !error_.empty() ||
        swr_get_delay(resampler_.get(), config_.outputRate) != 0)
        return false;
    av_audio_fifo_reset(fifo_.get());
    nextSample_ = firstFrame * kFrameSamples;
    finished_ = false;
    return true;
}

// Reads the next stretch of samples into the FIFO; at the end, adds the tail.
bool PcmSource::Refill()
{
    if (config_.stream)
        return RefillFromStream();
    if (nextSample_ >= endSample_)
        return Finish();
    // The samples lie at a known place: read them straight from there.
    const int align = config_.input.blockAlign;
    const std::int64_t count = std::min(endSample_ - nextSample_, std::max<std::int64_t>(1, kReadBytes / align));
    raw_.resize(std::size_t(count * align));
    const std::int64_t offset = config_.extent.dataOffset + nextSample_ * align;
    std::size_t filled = 0;
    while (filled < raw_.size()) {
        const ssize_t n = pread(fd_, raw_.data() + filled, raw_.size() - filled, offset + std::int64_t(filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail("cannot read the input (" + std::string(std::strerror(errno)) + ")", 0);
        if (n == 0)
            return Fail(EndedEarly(nextSample_ + std::int64_t(filled) / align), 0); // the file shrank
        filled += std::size_t(n);
    }
    const int samples = int(filled / std::size_t(align));
    nextSample_ += samples;
    const auto whole = std::span(raw_).first(std::size_t(samples) * std::size_t(align));
    return Push(UnpackSamples(config_.input, whole, wide_), samples);
}

bool PcmSource::RefillFromStream()
{
    const int align = config_.input.blockAlign;
    const std::int64_t want = std::max<std::int64_t>(1, kStreamReadBytes / align);
    // A decoder's samples are kept as the converter takes them: it reads them where they
    // lie in the window, without a copy.
    const bool asTheyAre = config_.input.bytesPerSample != 3 && !config_.input.bigEndian;
    std::int64_t got = 0;
    std::span<const std::uint8_t> pieces[2];
    if (asTheyAre) {
        got = config_.stream->View(config_.reader, nextSample_, want, pieces);
    } else {
        raw_.resize(std::size_t(want * align));
        got = config_.stream->Read(config_.reader, nextSample_, want, raw_.data());
    }
    if (got < 0)
        return Fail(config_.stream->Error(), 0);
    if (got == 0)
        return Finish();
    nextSample_ += got;
    if (!asTheyAre) {
        const auto whole = std::span(raw_).first(std::size_t(got) * std::size_t(align));
        return Push(UnpackSamples(config_.input, whole, wide_), int(got));
    }
    for (const auto& piece : pieces)
        if (!piece.empty() && !Push(piece.data(), int(piece.size() / std::size_t(align))))
            return false;
    return true;
}

// Converts (and resamples) interleaved samples, or flushes the resampler when given null.
bool PcmSource::Push(const std::uint8_t* samples, int count)
{
    const int inSamples = samples ? count : 0;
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
    const std::uint8_t* in[1] = {samples};
    const int got = swr_convert(resampler_.get(), out->extended_data, room, samples ? in : nullptr, inSamples);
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
    int rc = filters_->addFrame(graphIn_, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (rc < 0)
        return Fail("cannot filter the samples", rc);
    while ((rc = filters_->getFrame(graphOut_, filtered_.get())) >= 0) {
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
    if (config_.outputRate != config_.input.sampleRate && !Push(nullptr, 0))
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
