#include "input/mediadecoder.h"

#include "input/batchdecoder.h"
#include "run/samplerate.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Samples handed on at a time: a few frames of a film's audio.
constexpr std::size_t kWriteBytes = 256 * 1024;

// The interleaved format the decoded samples are kept in: the decoder's own
// where the WAV reader takes it, so that nothing is lost on the way.
AVSampleFormat StoredFormat(AVSampleFormat decoded)
{
    switch (av_get_packed_sample_fmt(decoded)) {
    case AV_SAMPLE_FMT_U8: return AV_SAMPLE_FMT_U8;
    case AV_SAMPLE_FMT_S16: return AV_SAMPLE_FMT_S16;
    case AV_SAMPLE_FMT_S32: return AV_SAMPLE_FMT_S32;
    case AV_SAMPLE_FMT_FLT: return AV_SAMPLE_FMT_FLT;
    default: return AV_SAMPLE_FMT_DBL;
    }
}

std::string Layout(const AVChannelLayout& layout)
{
    char text[128] = {};
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
        return std::to_string(layout.nb_channels) + " channels";
    av_channel_layout_describe(&layout, text, sizeof text);
    return text;
}

// What an FFmpeg error code means for the file, in our words; `atEnd` for the end of the file
// where more was due. FFmpeg's own text follows as a detail.
std::string Explained(int code, const char* atEnd)
{
    std::string meaning;
    switch (code) {
    case AVERROR_EOF: meaning = atEnd; break;
    case AVERROR_INVALIDDATA: meaning = "the file is damaged or of a kind FFmpeg does not read"; break;
    case AVERROR_PATCHWELCOME: meaning = "the file uses a feature FFmpeg's libraries cannot read"; break;
    case AVERROR_DECODER_NOT_FOUND:
    case AVERROR_DEMUXER_NOT_FOUND: meaning = "FFmpeg's libraries here cannot read this kind of file"; break;
    case AVERROR(ENOMEM): meaning = "out of memory"; break;
    // From a regular file that opened, a short read: most often it was cut.
    case AVERROR(EIO): meaning = std::string(atEnd) + ", or a read failed"; break;
    default: meaning = "FFmpeg's libraries cannot read it"; break;
    }
    return meaning + " (FFmpeg: " + AvError(code) + ")";
}

// The chosen stream's packets, read ahead on a thread of their own for the one decoder
// (reading and parsing a FLAC file took as long as decoding it on every core, when FLAC
// still went this way; DTS and E-AC-3 runs gained 7-20 %). Packets pass in
// batches both ways, so that a TrueHD stream's 1,200 packets a second take few locks
// and wakes; a few MB are read ahead at most.
class PacketQueue {
public:
    explicit PacketQueue(const MediaLibrary* av) : av_(av) {}

    // The reader's side: a packet to read into (null once closed or out of memory),
    // then handed on; End() once no more come, with the read's last status
    // (AVERROR_EOF at the end of the file).
    AVPacket* Empty()
    {
        // What the reader last saw of the shared bytes: never less than they are.
        if (toRead_.empty() || seenReady_ + readBytes_ >= kAheadBytes) {
            std::unique_lock lock(mutex_);
            HandRead();
            if (free_.empty() && toRead_.empty() && readyBytes_ < kAheadBytes && owned_.size() < kDepth) {
                lock.unlock();
                MediaPtr<AVPacket> packet(av_->packetAlloc(), MediaDeleter{av_});
                if (!packet) {
                    End(AVERROR(ENOMEM));
                    return nullptr;
                }
                owned_.push_back(std::move(packet));
                return owned_.back().get();
            }
            while (!closed_ && ((free_.empty() && toRead_.empty()) || readyBytes_ >= kAheadBytes)) {
                readerWaits_ = true;
                changed_.wait(lock);
            }
            readerWaits_ = false;
            if (closed_)
                return nullptr;
            seenReady_ = readyBytes_;
            toRead_.insert(toRead_.end(), free_.begin(), free_.end());
            free_.clear();
        }
        AVPacket* packet = toRead_.back();
        toRead_.pop_back();
        return packet;
    }
    void Push(AVPacket* packet)
    {
        read_.push_back(packet);
        readBytes_ += std::size_t(std::max(0, packet->size));
        if (read_.size() >= kBatch || readBytes_ >= kBatchBytes) {
            std::lock_guard lock(mutex_);
            HandRead();
        }
    }
    void Unused(AVPacket* packet) { toRead_.push_back(packet); }
    void End(int status)
    {
        std::lock_guard lock(mutex_);
        HandRead();
        status_ = status;
        ended_ = true;
        changed_.notify_all();
    }

    // The decoder's side: the next packet in order, null when all are taken; each
    // packet comes back through Recycle().
    AVPacket* Pop()
    {
        if (toDecode_.empty()) {
            std::unique_lock lock(mutex_);
            Hand(decoded_, free_, readerWaits_);
            while (ready_.empty() && !ended_) {
                decoderWaits_ = true;
                changed_.wait(lock);
            }
            decoderWaits_ = false;
            toDecode_.swap(ready_);
            next_ = 0;
            readyBytes_ = 0;
            if (readerWaits_)
                changed_.notify_all();
        }
        if (next_ == toDecode_.size())
            return nullptr;
        AVPacket* packet = toDecode_[next_++];
        if (next_ == toDecode_.size()) {
            toDecode_.clear();
            next_ = 0;
        }
        return packet;
    }
    void Recycle(AVPacket* packet)
    {
        decoded_.push_back(packet);
        if (decoded_.size() >= kBatch) {
            std::lock_guard lock(mutex_);
            Hand(decoded_, free_, readerWaits_);
        }
    }
    void Close() // the decoder wants no more
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    int Status()
    {
        std::lock_guard lock(mutex_);
        return status_;
    }

private:
    static constexpr std::size_t kDepth = 1024;
    static constexpr std::size_t kBatch = 128;
    static constexpr std::size_t kBatchBytes = 512 * 1024;
    static constexpr std::size_t kAheadBytes = 4 * 1024 * 1024;

    void HandRead() // lock held
    {
        readyBytes_ += readBytes_;
        readBytes_ = 0;
        seenReady_ = readyBytes_;
        Hand(read_, ready_, decoderWaits_);
    }

    // Moves a side's batch to the other's, waking it if it waits (lock held).
    void Hand(std::vector<AVPacket*>& from, std::vector<AVPacket*>& to, bool waits)
    {
        if (from.empty())
            return;
        to.insert(to.end(), from.begin(), from.end());
        from.clear();
        if (waits)
            changed_.notify_all();
    }

    const MediaLibrary* av_;
    std::vector<MediaPtr<AVPacket>> owned_;      // the reader's
    std::vector<AVPacket*> toRead_, read_;       // the reader's own: to fill, filled
    std::vector<AVPacket*> toDecode_, decoded_;  // the decoder's own: to send, sent
    std::size_t next_ = 0;                       // in toDecode_
    std::size_t readBytes_ = 0;                  // the reader's, in read_
    std::size_t seenReady_ = 0;                  // the reader's
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<AVPacket*> ready_, free_;        // shared, in order
    std::size_t readyBytes_ = 0;
    bool readerWaits_ = false, decoderWaits_ = false, ended_ = false, closed_ = false;
    int status_ = AVERROR_EOF;
};

} // namespace

FileDescriptor::~FileDescriptor() { Reset(-1); }

void FileDescriptor::Reset(int fd)
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = fd;
}

bool MediaDecoder::Fail(const std::string& what, int code)
{
    if (error_.empty())
        error_ = what + (code < 0 ? ": " + Explained(code, "the file ends in the middle of a frame") : "");
    return false;
}

MediaDecoder::MediaDecoder(const std::string& path, std::optional<int> track)
{
    std::string why;
    av_ = MediaLibrary::Get(&why);
    if (!av_) {
        Fail(why);
        return;
    }
    struct stat info {};
    watched_.Reset(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (watched_.Get() < 0 || fstat(watched_.Get(), &info) != 0) {
        Fail("cannot open the input (" + std::string(std::strerror(errno)) + ")");
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        Fail(S_ISDIR(info.st_mode) ? "is a folder, not a file" : "the input is not a regular file");
        return;
    }
    fileSize_ = info.st_size;
    if (fileSize_ == 0) {
        Fail("the file is empty");
        return;
    }

    // Only the file itself: a name is never taken for a URL, nor may a playlist reach elsewhere.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // A raw stream (FLAC, DTS, AC-3...) is read in pieces of this many bytes for its parser to
    // cut into frames: FFmpeg's 1 KB made each piece a packet of its own to allocate and free,
    // half the reading thread's time on FLAC. Formats without the option leave it unused.
    av_dict_set(&options, "raw_packet_size", "65536", 0);
    AVFormatContext* opened = nullptr;
    int rc = av_->openInput(&opened, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error_ = "cannot read the input as audio: " + Explained(rc, "the file ends before its header does");
        return;
    }
    file_ = MediaPtr<AVFormatContext>(opened, MediaDeleter{av_});
    DiscardAllButAudio(opened);
    if ((rc = av_->findStreamInfo(opened, nullptr)) < 0) {
        error_ = "cannot read the input's streams: " + Explained(rc, "the file ends before its streams are described");
        return;
    }

    std::vector<StreamSummary> streams;
    for (unsigned i = 0; i < opened->nb_streams; ++i) {
        const AVStream* s = opened->streams[i];
        StreamSummary summary;
        summary.index = int(i);
        summary.type = s->codecpar->codec_type;
        summary.codec = av_->codecName(s->codecpar->codec_id);
        if (summary.type == AVMEDIA_TYPE_AUDIO)
            summary.layout = Layout(s->codecpar->ch_layout);
        if (const AVDictionaryEntry* language = av_dict_get(s->metadata, "language", nullptr, 0))
            summary.language = language->value;
        streams.push_back(summary);
    }
    const int best = av_->findBestStream(opened, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const StreamChoice choice = ChooseStream(streams, best, track);
    if (!choice.error.empty()) {
        Fail(choice.error);
        return;
    }
    if (!choice.warning.empty())
        warnings_.push_back(choice.warning);
    stream_ = choice.index;

    const AVCodecParameters* parameters = opened->streams[stream_]->codecpar;
    const AVCodec* decoder = av_->findDecoder(parameters->codec_id);
    if (!decoder) {
        Fail("no decoder for " + DescribeStream(streams[std::size_t(stream_)]));
        return;
    }
    codec_ = MediaPtr<AVCodecContext>(av_->allocContext(decoder), MediaDeleter{av_});
    if (!codec_) {
        Fail("out of memory");
        return;
    }
    if ((rc = av_->parametersToContext(codec_.get(), parameters)) < 0) {
        Fail("cannot set up the decoder", rc);
        return;
    }
    if (parameters->codec_id == AV_CODEC_ID_AC3 || parameters->codec_id == AV_CODEC_ID_EAC3)
        warnings_.push_back(std::string("the input is already ") +
                            (parameters->codec_id == AV_CODEC_ID_AC3 ? "AC-3" : "E-AC-3") +
                            ", a lossy format: encoding it again loses more");

    format_.channels = parameters->ch_layout.nb_channels;
    format_.mask = MaskOfLayout(parameters->ch_layout);
    format_.sampleRate = parameters->sample_rate;
    format_.sampleFormat = streams[std::size_t(stream_)].codec;
    if (format_.channels <= 0 || format_.sampleRate <= 0)
        Fail(std::string("cannot read the input as audio: read as ") + opened->iformat->long_name +
             ", it gives no channel count or sampling rate");
    else if (const std::string problem = SampleRateProblem(format_.sampleRate); !problem.empty())
        Fail("the file declares " + problem);
}

// FFmpeg's log, otherwise silent here: an error a decoder logs marks a damaged frame.
// A decoder's opaque points to the count of its errors; frame threads log from copies
// of the context, which carry the same opaque pointer.
void MediaDecoder::CountLoggedError(void* object, int level, const char*, va_list)
{
    if (level > AV_LOG_ERROR || !object)
        return;
    const AVClass* kind = *static_cast<const AVClass* const*>(object);
    if (!kind || std::strcmp(kind->class_name, "AVCodecContext") != 0)
        return;
    if (auto* count = static_cast<std::atomic<int>*>(static_cast<AVCodecContext*>(object)->opaque))
        ++*count;
}

bool MediaDecoder::DecodeTo(const SampleSink& sink, const std::function<void(double)>& progress, int threads)
{
    if (!error_.empty())
        return false;
    sink_ = &sink;
    av_log_set_callback(&MediaDecoder::CountLoggedError);
    struct QuietAgain {
        ~QuietAgain() { av_log_set_callback(nullptr); }
    } quietAgain;
    const AVCodecParameters* parameters = file_->streams[stream_]->codecpar;
    // As many decoders as -threads asks for, none beyond one a core: each holds batches of its own.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int decoders = threads > 0 ? std::min(threads, cores) : cores;
    int readStatus = AVERROR_EOF;
    if (!(decoders > 1 && FramesStandAlone(av_, parameters) ? DecodeBatched(progress, decoders, readStatus)
                                                              : DecodeStreamed(progress, threads, readStatus)))
        return false;
    if (!Flush())
        return false;
    if (readStatus != AVERROR_EOF)
        warnings_.push_back("the input breaks off after " + std::to_string(written_ / std::max(1, format_.blockAlign)) +
                            " samples: " + Explained(readStatus, "the file ends in the middle of a frame") +
                            "; encoding what was read");
    if (damaged_ > 0)
        warnings_.push_back(std::to_string(damaged_) + " damaged frame" + (damaged_ == 1 ? "" : "s") +
                            " in the input: the decoder concealed or skipped " + (damaged_ == 1 ? "it" : "them"));
    if (written_ == 0)
        return Fail(damaged_ > 0 ? "no frame of the audio stream could be decoded" : "the audio stream holds no samples");
    format_.samples = written_ / format_.blockAlign;
    // A file cut short usually just ends: its header still tells how long it was.
    const double seconds = double(format_.samples) / format_.sampleRate;
    const double declared = file_->duration > 0 ? double(file_->duration) / AV_TIME_BASE : 0.0;
    if (declared - seconds > std::max(0.5, declared * 0.01)) {
        char text[160];
        std::snprintf(text, sizeof text, "the audio ends after %.3f s of the %.3f s the file declares: cut short?",
                      seconds, declared);
        warnings_.push_back(text);
    }
    return true;
}

// A cut or broken container: what was read so far is kept.
bool MediaDecoder::ReadEnded(int readStatus)
{
    if (ShrankWhileRead())
        return false;
    return readStatus != AVERROR(ENOMEM) || Fail("out of memory");
}

// The chosen stream's next packet, the share of the file read told on the way.
int MediaDecoder::ReadPacket(AVPacket* packet, const std::function<void(double)>& progress)
{
    for (;;) {
        const int read = av_->readFrame(file_.get(), packet);
        if (read < 0)
            return read;
        if (packet->stream_index == stream_) {
            if (packet->pos >= 0 && fileSize_ > 0 && progress)
                progress(std::min(1.0, double(packet->pos) / double(fileSize_)));
            return read;
        }
        av_->packetUnref(packet);
    }
}

// Frames that stand alone: decoded in batches by one-thread decoders side by side.
bool MediaDecoder::DecodeBatched(const std::function<void(double)>& progress, int decoders, int& readStatus)
{
    const BatchDecodeOutcome outcome =
        DecodeInBatches(av_, file_->streams[stream_]->codecpar, decoders,
                        [&](AVPacket* packet) { return ReadPacket(packet, progress); },
                        [&](AVFrame* frame) { return TakeFrame(frame); });
    damaged_ += outcome.damaged;
    if (outcome.stopped)
        return false; // TakeFrame() told why
    if (!outcome.error.empty())
        return Fail(outcome.error, outcome.errorCode);
    readStatus = outcome.readStatus;
    return ReadEnded(readStatus);
}

// One decoder, on FFmpeg's frame or slice threads where it has them, fed by a reader thread.
bool MediaDecoder::DecodeStreamed(const std::function<void(double)>& progress, int threads, int& readStatus)
{
    // Frame or slice threads where the decoder has them (WavPack, ALAC...; FFmpeg's DTS,
    // TrueHD, E-AC-3 and AAC decoders have none).
    codec_->thread_count = std::max(0, threads);
    codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    codec_->err_recognition |= AV_EF_CRCCHECK;
    codec_->opaque = &loggedErrors_;
    int rc = av_->openCodec(codec_.get(), nullptr, nullptr);
    if (rc < 0)
        return Fail("cannot open the decoder", rc);
    AvPtr<AVFrame> frame(av_frame_alloc());
    if (!frame)
        return Fail("out of memory");

    // Takes every frame the decoder has ready, counting the signs of damage.
    int signs = 0;
    auto drain = [&]() -> bool {
        for (;;) {
            const int got = av_->receiveFrame(codec_.get(), frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0) {
                ++signs;
                return true;
            }
            if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
                ++signs;
            const bool taken = TakeFrame(frame.get());
            av_frame_unref(frame.get());
            if (!taken)
                return false;
        }
    };

    PacketQueue packets(av_);
    std::thread reader([&] {
        for (;;) {
            AVPacket* packet = packets.Empty();
            if (!packet)
                return;
            const int read = ReadPacket(packet, progress);
            if (read < 0) {
                packets.Unused(packet);
                packets.End(read);
                return;
            }
            packets.Push(packet);
        }
    });
    struct Joined {
        PacketQueue& packets;
        std::thread& reader;
        ~Joined()
        {
            packets.Close();
            reader.join();
        }
    } joined{packets, reader};

    while (AVPacket* packet = packets.Pop()) {
        // One damaged frame may both fail and be logged: the larger count stands.
        signs = 0;
        const int loggedBefore = loggedErrors_;
        rc = av_->sendPacket(codec_.get(), packet);
        av_->packetUnref(packet);
        packets.Recycle(packet);
        if (rc == AVERROR(ENOMEM))
            return Fail("out of memory");
        if (rc < 0 && rc != AVERROR(EAGAIN))
            ++signs;
        if (!drain())
            return false;
        damaged_ += std::max(signs, loggedErrors_ - loggedBefore);
    }
    readStatus = packets.Status();
    if (!ReadEnded(readStatus))
        return false;
    signs = 0;
    const int loggedBefore = loggedErrors_;
    av_->sendPacket(codec_.get(), nullptr);
    if (!drain())
        return false;
    damaged_ += std::max(signs, loggedErrors_ - loggedBefore);
    return true;
}

// The decoder's end of stream comes where the file ends now: a file cut while it was read
// (another program truncating it) would pass for a whole one.
bool MediaDecoder::ShrankWhileRead()
{
    struct stat info {};
    if (fstat(watched_.Get(), &info) != 0 || info.st_size >= fileSize_)
        return false;
    cutWhileRead_ = true;
    char text[240];
    std::snprintf(text, sizeof text,
                  "the input ended early: it was cut from %lld to %lld bytes while it was read, after %.3f s of audio",
                  static_cast<long long>(fileSize_), static_cast<long long>(info.st_size),
                  double(written_ / std::max(1, format_.blockAlign)) / format_.sampleRate);
    Fail(text);
    return true;
}

bool MediaDecoder::TakeFrame(AVFrame* frame)
{
    const auto at = [&] { return std::to_string(written_ / std::max(1, format_.blockAlign) / format_.sampleRate) + " s"; };
    if (frame->ch_layout.nb_channels != format_.channels)
        return Fail("the audio changes from " + std::to_string(format_.channels) + " to " +
                    std::to_string(frame->ch_layout.nb_channels) + " channels at " + at());
    if (frame->sample_rate != format_.sampleRate)
        return Fail("the audio changes from " + std::to_string(format_.sampleRate) + " Hz to " +
                    std::to_string(frame->sample_rate) + " Hz at " + at());
    const auto decoded = AVSampleFormat(frame->format);
    if (storedFormat_ == AV_SAMPLE_FMT_NONE) {
        storedFormat_ = StoredFormat(decoded);
        format_.bytesPerSample = av_get_bytes_per_sample(storedFormat_);
        format_.isFloat = storedFormat_ == AV_SAMPLE_FMT_FLT || storedFormat_ == AV_SAMPLE_FMT_DBL;
        format_.blockAlign = format_.bytesPerSample * format_.channels;
        format_.sampleFormat += std::string(" (") + av_get_sample_fmt_name(decoded) + ")";
    }
    // Planar or another width: interleaved into the stored format, values unchanged.
    if (decoded != storedFormat_ && (!interleave_ || interleaveFrom_ != decoded)) {
        AVChannelLayout layout{};
        av_channel_layout_default(&layout, format_.channels);
        SwrContext* swr = nullptr;
        int rc = swr_alloc_set_opts2(&swr, &layout, storedFormat_, format_.sampleRate, &layout, decoded,
                                     format_.sampleRate, 0, nullptr);
        interleave_.reset(swr);
        if (rc >= 0)
            rc = swr_init(swr);
        if (rc < 0)
            return Fail("cannot interleave the decoded samples", rc);
        interleaveFrom_ = decoded;
    }
    // Straight into the sink's room: no copy in between.
    const int align = format_.blockAlign;
    const int decodedBytes = av_get_bytes_per_sample(decoded);
    const bool planar = av_sample_fmt_is_planar(decoded);
    planes_.resize(std::size_t(planar ? format_.channels : 1));
    for (int done = 0; done < frame->nb_samples;) {
        if (std::size_t(filled_ * align) == room_.size()) {
            if (!Flush())
                return false;
            room_ = sink_->room(std::max<std::int64_t>(frame->nb_samples - done, std::int64_t(kWriteBytes) / align));
            if (room_.empty()) {
                stopped_ = true;
                return Fail("stopped");
            }
        }
        const int piece = int(std::min<std::int64_t>(frame->nb_samples - done, std::int64_t(room_.size()) / align - filled_));
        std::uint8_t* out = room_.data() + filled_ * align;
        if (decoded == storedFormat_) {
            std::memcpy(out, frame->data[0] + std::size_t(done) * std::size_t(align), std::size_t(piece) * std::size_t(align));
        } else {
            const std::size_t skip = std::size_t(done) * std::size_t(decodedBytes) * (planar ? 1 : std::size_t(format_.channels));
            for (std::size_t c = 0; c < planes_.size(); ++c)
                planes_[c] = frame->extended_data[c] + skip;
            std::uint8_t* outs[1] = {out};
            const int got = swr_convert(interleave_.get(), outs, piece, planes_.data(), piece);
            if (got != piece)
                return Fail("cannot interleave the decoded samples", got < 0 ? got : AVERROR_BUG);
        }
        filled_ += piece;
        done += piece;
        written_ += std::int64_t(piece) * align;
        if (std::size_t(filled_ * align) >= kWriteBytes && !Flush())
            return false;
    }
    return true;
}

bool MediaDecoder::Flush()
{
    if (filled_ > 0)
        sink_->commit(filled_);
    room_ = {};
    filled_ = 0;
    return true;
}
