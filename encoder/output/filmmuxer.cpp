/*
 * Copies a film's packets into a new container and merges an AC-3 stream among them by time,
 * without decoding anything. Check opens the film and tests it against the output's container;
 * WriteFilm then reads on from that same open film. Ac3Packets gives the AC-3 frames their
 * timestamps, and Interleaver writes those that are due before each film packet, so the film's
 * clock drives the merge. With no film the merge loop is skipped and the final drain writes the
 * whole AC-3. The output is published only after the trailer and the last buffered bytes have gone
 * out without error.
 */
#include "output/filmmuxer.h"

#include "ffmpeg/muxlibrary.h"
#include "output/filmstreams.h"
#include "output/muxoutput.h"
#include "output/outputfile.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace {

// An AC-3 decoder's output lags its input by one block: the track starts this much
// before its source so that the two sound together to the sample.
constexpr int kAc3Delay = 256;

FilmMuxResult Failed(FilmMuxFailure failure, std::string error) { return {failure, std::move(error)}; }

InputPtr OpenInput(const MuxLibrary& av, const std::string& path, const char* format, std::string& error)
{
    AVFormatContext* file = nullptr;
    const AVInputFormat* forced = format ? av.findInputFormat(format) : nullptr;
    // Only the file itself: a name is never taken for a URL, nor may a playlist reach elsewhere.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = av.openInput(&file, ("file:" + path).c_str(), forced, &options);
    // The open call leaves the options it did not use in the dictionary, so it is freed whether or
    // not the open succeeded.
    av_dict_free(&options);
    if (opened < 0) {
        error = path + ": cannot open it (" + AvText(opened) + ")";
        return InputPtr(nullptr, {&av});
    }
    InputPtr input(file, {&av});
    const int found = av.findStreamInfo(file, nullptr);
    if (found < 0) {
        error = path + ": cannot read its streams (" + AvText(found) + ")";
        // Closes the file again, so that a null pointer is the one sign of failure callers have to
        // test, with the reason in `error`.
        input.reset();
    }
    return input;
}

// The outcome of the checks together with the film they opened, so that the writing step need not
// open it a second time. `film` is null when none was asked for or when it could not be opened.
struct Checked {
    FilmMuxResult result;
    InputPtr film;
    Container container = Container::Matroska;
};

Checked Check(const MuxLibrary& av, const FilmMux& mux)
{
    Checked checked{{}, InputPtr(nullptr, {&av}), Container::Matroska};
    const std::optional<Container> container = ContainerOf(mux.output);
    if (!container) {
        checked.result = Failed(FilmMuxFailure::Input, mux.output + ": a film is written as .mkv, .mka, .mp4 or .m4v");
        return checked;
    }
    checked.container = *container;
    // Without a film there are no streams to hold against the container. This is a success with a
    // null film, which WriteFilm takes to mean the AC-3 alone.
    if (mux.film.empty())
        return checked;
    std::string error;
    checked.film = OpenInput(av, mux.film, nullptr, error);
    if (!checked.film) {
        checked.result = Failed(FilmMuxFailure::Input, error);
        return checked;
    }
    const AVFormatContext* film = checked.film.get();
    struct stat info {};
    // Size and length are filled in before the stream checks, but Failed replaces the whole
    // result, so they reach the caller only when every check passes.
    checked.result.bytes = stat(mux.film.c_str(), &info) == 0 ? std::int64_t(info.st_size) : 0;
    checked.result.seconds = film->duration > 0 ? double(film->duration) / AV_TIME_BASE : 0.0;
    // The sign is tested first because a negative index would turn into a huge unsigned one. The
    // default of -1 is refused here too.
    if (mux.sourceStream < 0 || unsigned(mux.sourceStream) >= film->nb_streams ||
        film->streams[mux.sourceStream]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
        checked.result = Failed(FilmMuxFailure::Input, mux.film + ": stream " + std::to_string(mux.sourceStream) +
                                                           " is not one of its audio streams");
        return checked;
    }
    const std::string refused = StreamsRefused(av, *container, film, mux);
    if (!refused.empty()) {
        checked.result = Failed(FilmMuxFailure::Input, mux.film + ": " + refused);
        return checked;
    }
    // Streams that pass one by one may still be refused as a set, so a header is tried last, once
    // each stream has been accepted.
    const int header = TryHeader(av, *container, film, mux, -1);
    if (header < 0)
        checked.result = Failed(FilmMuxFailure::Input, mux.output + ": the film's streams cannot be written together (" +
                                                           AvText(header) + ")");
    return checked;
}

// The packets of the AC-3, numbered in its own frames so that each starts where the
// last ended, from `start` (in 1/sample rate).
class Ac3Packets {
public:
    Ac3Packets(const MuxLibrary& av, AVFormatContext* file, std::int64_t start)
        : av_(av), file_(file), packet_(av.packetAlloc(), {&av}), next_(start)
    {
        const AVCodecParameters* par = file->streams[0]->codecpar;
        timeBase_ = AVRational{1, par->sample_rate};
        frameSamples_ = par->frame_size > 0 ? par->frame_size : kAc3FrameSamples;
    }

    // The next frame, or null at the end (`error` set when the file could not be read).
    AVPacket* Next(int& error)
    {
        // The constructor cannot report a failed allocation, so it shows up here at the first
        // call.
        if (!packet_)
            return error = AVERROR(ENOMEM), nullptr;
        // There is one packet, reused for each frame: calling Next again releases the frame handed
        // out before, so that one must be written first.
        av_.packetUnref(packet_.get());
        const int read = av_.readFrame(file_, packet_.get());
        if (read == AVERROR_EOF)
            return nullptr;
        if (read < 0) {
            readFailed_ = true;
            return error = read, nullptr;
        }
        // Times are counted in samples rather than taken from the file, so rounding to the
        // output's time base never adds up from frame to frame. Starting at -256 with 1536-sample
        // frames, they run -256, 1280, 2816.
        packet_->pts = packet_->dts = next_;
        packet_->duration = frameSamples_;
        packet_->pos = -1;
        next_ += frameSamples_;
        return packet_.get();
    }

    AVRational TimeBase() const { return timeBase_; }
    // Ac3Until returns reading and writing errors through the same int; this flag tells WriteFilm
    // which of the two files to blame.
    bool ReadFailed() const { return readFailed_; }

private:
    const MuxLibrary& av_;
    AVFormatContext* file_;
    MuxPtr<AVPacket> packet_;
    AVRational timeBase_{1, 48000};
    int frameSamples_ = kAc3FrameSamples;
    std::int64_t next_ = 0;
    bool readFailed_ = false;
};

// The film's packets and the AC-3's, in time order, into the muxer.
class Interleaver {
public:
    Interleaver(const MuxLibrary& av, AVFormatContext* out, Ac3Packets& ac3, int ac3Output)
        : av_(av), out_(out), ac3_(ac3), ac3Output_(ac3Output)
    {
    }

    // Writes the AC-3's frames that start no later than `until` (in `base`); all of
    // them when `base` is null.
    int Ac3Until(std::int64_t until, const AVRational* base)
    {
        for (;;) {
            if (!pending_) {
                int error = 0;
                pending_ = ac3_.Next(error);
                if (!pending_)
                    return error;
            }
            // A frame that is not due yet stays in pending_ for the next call. At 48 kHz with
            // `until` at 40 ms, the frames at -256 and 1280 (26.7 ms) are written and 2816 (58.7
            // ms) waits. On equal times the AC-3 goes first.
            if (base && av_compare_ts(pending_->dts, ac3_.TimeBase(), until, *base) > 0)
                return 0;
            const int written = Write(pending_, ac3_.TimeBase(), ac3Output_);
            // Cleared even when the write failed, since the packet's data has been handed over and
            // must not be written twice.
            pending_ = nullptr;
            if (written < 0)
                return written;
        }
    }

    int Write(AVPacket* packet, AVRational from, int stream)
    {
        packet->stream_index = stream;
        // The muxer may change a stream's time base while writing the header, so it is read afresh
        // here, and Write may run only after WriteHeader.
        av_.rescalePacket(packet, from, out_->streams[stream]->time_base);
        return av_.writeFrame(out_, packet); // takes the packet's data and blanks it
    }

private:
    const MuxLibrary& av_;
    AVFormatContext* out_;
    Ac3Packets& ac3_;
    int ac3Output_;
    AVPacket* pending_ = nullptr;
};

FilmMuxResult WriteFilm(const MuxLibrary& av, const FilmMux& mux, Checked& checked, OutputFile& output)
{
    std::string error;
    InputPtr ac3File = OpenInput(av, mux.ac3, "ac3", error);
    if (!ac3File)
        return Failed(FilmMuxFailure::Input, error);
    if (ac3File->nb_streams != 1 || ac3File->streams[0]->codecpar->codec_id != AV_CODEC_ID_AC3 ||
        ac3File->streams[0]->codecpar->sample_rate <= 0)
        return Failed(FilmMuxFailure::Input, mux.ac3 + ": not an AC-3 stream");
    const AVStream* ac3Stream = ac3File->streams[0];

    AVFormatContext* film = checked.film.get();
    const AVStream* source = film ? film->streams[mux.sourceStream] : nullptr;
    const AVRational ac3Base{1, ac3Stream->codecpar->sample_rate};
    // The source's start in AC-3 samples, or 0 when unknown. A start of 21 ms at 48 kHz is 1008,
    // so the first AC-3 frame is stamped 1008 - 256 = 752.
    const std::int64_t sourceStart =
        source && source->start_time != AV_NOPTS_VALUE ? av_rescale_q(source->start_time, source->time_base, ac3Base)
                                                       : 0;
    Ac3Packets ac3(av, ac3File.get(), sourceStart - kAc3Delay);

    Muxer muxer(av);
    Plan plan;
    if (!muxer.Create(checked.container, error))
        return Failed(FilmMuxFailure::Output, mux.output + ": " + error);
    if (!AddStreams(av, muxer.get(), film, mux, ac3Stream, plan))
        return Failed(FilmMuxFailure::Output, mux.output + ": out of memory");

    // Left until both inputs are open and the streams are set up, so a failure before this point
    // creates no output file.
    if (output.Descriptor() < 0 && !output.Create(mux.output, error))
        return Failed(FilmMuxFailure::Output, error);
    Sink sink{output.Descriptor()};
    if (!muxer.Attach(sink))
        return Failed(FilmMuxFailure::Output, mux.output + ": out of memory");
    // Every failure from here on drops the partial output. An AC-3 reading error is reported
    // first, then the system's own error from the sink, which says more than the library's general
    // code.
    const auto writeFailure = [&](int code) {
        output.Discard();
        if (ac3.ReadFailed())
            return Failed(FilmMuxFailure::Input, mux.ac3 + ": cannot read it to the end (" + AvText(code) + ")");
        return Failed(FilmMuxFailure::Output,
                      mux.output + ": cannot write the film (" +
                          (sink.error ? std::string(std::strerror(sink.error)) : AvText(code)) + ")");
    };

    const int header = muxer.WriteHeader();
    if (header < 0)
        return writeFailure(header);

    Interleaver interleaver(av, muxer.get(), ac3, plan.ac3Output);
    MuxPtr<AVPacket> packet(av.packetAlloc(), {&av});
    if (!packet)
        return writeFailure(AVERROR(ENOMEM));
    const std::int64_t filmBytes = checked.result.bytes;
    std::int64_t packets = 0;
    for (int read; film && (read = av.readFrame(film, packet.get())) != AVERROR_EOF;) {
        if (mux.progress && filmBytes > 0 && ++packets % 64 == 0 && film->pb)
            mux.progress(std::min(1.0, double(film->pb->pos) / double(filmBytes)));
        if (read < 0) {
            output.Discard();
            return Failed(FilmMuxFailure::Input, mux.film + ": cannot read it to the end (" + AvText(read) + ")");
        }
        const AVStream* in = film->streams[packet->stream_index];
        // Decoding time is preferred because packets are stored in that order, while presentation
        // times can jump back and forth with reordered video. A packet with neither time is copied
        // without moving the AC-3 on.
        const std::int64_t at = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        if (at != AV_NOPTS_VALUE) {
            if (const int written = interleaver.Ac3Until(at, &in->time_base); written < 0)
                return writeFailure(written);
        }
        const int to = plan.outputOf[std::size_t(packet->stream_index)];
        // Packets of streams that are not copied are dropped only now, after their time has moved
        // the AC-3 along. They must be released by hand, whereas Write blanks the ones it takes.
        if (to < 0) {
            av.packetUnref(packet.get());
            continue;
        }
        packet->pos = -1;
        if (const int written = interleaver.Write(packet.get(), in->time_base, to); written < 0)
            return writeFailure(written);
    }
    // Writes what is left once the film has ended: frames later than its last timed packet, or the
    // entire AC-3 when there is no film.
    if (const int written = interleaver.Ac3Until(0, nullptr); written < 0)
        return writeFailure(written);
    if (const int trailer = av.writeTrailer(muxer.get()); trailer < 0)
        return writeFailure(trailer);
    // Bytes still in the buffer can fail as late as this flush, so the errors are looked at after
    // it and before publishing.
    av.flushIo(muxer->pb);
    if (sink.error || muxer->pb->error < 0)
        return writeFailure(muxer->pb->error);
    if (!output.Publish(error)) {
        output.Discard();
        return Failed(FilmMuxFailure::Output, error);
    }
    return {};
}

} // namespace

bool IsFilmOutput(const std::string& path) { return ContainerOf(path).has_value(); }

bool HoldsMoreThanItsAudio(const std::string& path)
{
    const MuxLibrary* av = MuxLibrary::Get(nullptr);
    std::string error;
    const InputPtr file = av ? OpenInput(*av, path, nullptr, error) : InputPtr(nullptr, {av});
    if (!file)
        return false;
    // Cover pictures, data and unknown streams do not count, so a FLAC with one cover has audio ==
    // 1 and gives false. Any other stream that is not audio settles it at once.
    int audio = 0;
    for (unsigned i = 0; i < file->nb_streams; ++i) {
        const AVStream* stream = file->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO)
            ++audio;
        else if (!IsCoverPicture(stream) && type != AVMEDIA_TYPE_DATA && type != AVMEDIA_TYPE_UNKNOWN)
            return true;
    }
    return audio > 1;
}

FilmMuxResult CheckFilmMux(const FilmMux& mux)
{
    std::string error;
    const MuxLibrary* av = MuxLibrary::Get(&error);
    if (!av)
        return Failed(FilmMuxFailure::Input, error);
    return Check(*av, mux).result;
}

FilmMuxResult MuxFilm(const FilmMux& mux, OutputFile& output)
{
    std::string error;
    const MuxLibrary* av = MuxLibrary::Get(&error);
    if (!av)
        return Failed(FilmMuxFailure::Input, error);
    // The checks run again because the film may have changed since CheckFilmMux, and because
    // WriteFilm needs the open film they return.
    Checked checked = Check(*av, mux);
    if (!checked.result.ok())
        return checked.result;
    return WriteFilm(*av, mux, checked, output);
}
