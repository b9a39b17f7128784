#include "filmmuxer.h"

#include "muxlibrary.h"
#include "outputfile.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// An AC-3 decoder's output lags its input by one block: the track starts this much
// before its source so that the two sound together to the sample.
constexpr int kAc3Delay = 256;
constexpr int kAc3FrameSamples = 1536;
constexpr int kIoBufferSize = 1 << 16;

enum class Container { Matroska, MatroskaAudio, Mp4 };

std::string Extension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

std::optional<Container> ContainerOf(const std::string& path)
{
    const std::string ext = Extension(path);
    if (ext == "mkv")
        return Container::Matroska;
    if (ext == "mka")
        return Container::MatroskaAudio;
    if (ext == "mp4" || ext == "m4v")
        return Container::Mp4;
    return std::nullopt;
}

std::string AvText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

const char* Tag(const AVDictionary* tags, const char* key)
{
    const AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, 0);
    return entry ? entry->value : nullptr;
}

bool IsCoverPicture(const AVStream* stream)
{
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// MP4's chapters as a text track: the muxer writes it again from the chapter list.
bool IsChapterTrack(const AVFormatContext* film, const AVStream* stream)
{
    const AVCodecParameters* par = stream->codecpar;
    return film->nb_chapters > 0 && par->codec_type == AVMEDIA_TYPE_DATA && par->codec_id == AV_CODEC_ID_BIN_DATA &&
           par->codec_tag == MKTAG('t', 'e', 'x', 't');
}

// Whether a film stream goes into the output as it is.
bool Copied(const AVFormatContext* film, const FilmMux& mux, int index)
{
    return !(index == mux.sourceStream && !mux.keepSource) && !IsChapterTrack(film, film->streams[index]);
}

// "stream 4 (ass, eng, "Signs")", "stream 7 (attachment font.ttf)"
std::string DescribeStream(const MuxLibrary& av, const AVStream* stream)
{
    std::string text = "stream " + std::to_string(stream->index) + " (";
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_ATTACHMENT) {
        const char* name = Tag(stream->metadata, "filename");
        text += std::string("attachment") + (name ? std::string(" ") + name : "");
    } else {
        text += av.codecName(stream->codecpar->codec_id);
        if (const char* language = Tag(stream->metadata, "language"))
            text += std::string(", ") + language;
        if (const char* title = Tag(stream->metadata, "title"))
            text += std::string(", \"") + title + "\"";
    }
    return text + ")";
}

FilmMuxResult Failed(FilmMuxFailure failure, std::string error) { return {failure, std::move(error)}; }

InputPtr OpenInput(const MuxLibrary& av, const std::string& path, const char* format, std::string& error)
{
    AVFormatContext* file = nullptr;
    const AVInputFormat* forced = format ? av.findInputFormat(format) : nullptr;
    const int opened = av.openInput(&file, path.c_str(), forced, nullptr);
    if (opened < 0) {
        error = path + ": cannot open it (" + AvText(opened) + ")";
        return InputPtr(nullptr, {&av});
    }
    InputPtr input(file, {&av});
    const int found = av.findStreamInfo(file, nullptr);
    if (found < 0) {
        error = path + ": cannot read its streams (" + AvText(found) + ")";
        input.reset();
    }
    return input;
}

// Where the muxer's bytes go: the output file's descriptor, or nowhere (fd -1) for a
// trial that only asks the muxer whether it takes the streams.
struct Sink {
    int fd = -1;
    std::int64_t position = 0;
    std::int64_t size = 0;
    int error = 0;             // the first errno a write met
};

int WriteToSink(void* opaque, std::uint8_t* data, int size)
{
    auto* sink = static_cast<Sink*>(opaque);
    if (sink->fd >= 0 && !WriteAt(sink->fd, data, std::size_t(size), sink->position)) {
        if (!sink->error)
            sink->error = errno ? errno : EIO;
        return AVERROR(sink->error);
    }
    sink->position += size;
    sink->size = std::max(sink->size, sink->position);
    return size;
}

std::int64_t SeekInSink(void* opaque, std::int64_t offset, int whence)
{
    auto* sink = static_cast<Sink*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return sink->size;
    case SEEK_SET: break;
    case SEEK_CUR: offset += sink->position; break;
    case SEEK_END: offset += sink->size; break;
    default: return AVERROR(EINVAL);
    }
    if (offset < 0)
        return AVERROR(EINVAL);
    sink->position = offset;
    return offset;
}

// The output's muxer context and its byte stream, freed through the library.
class Muxer {
public:
    explicit Muxer(const MuxLibrary& av) : av_(av) {}
    ~Muxer()
    {
        if (context_) {
            if (context_->pb) {
                av_freep(&context_->pb->buffer);
                av_.freeIo(&context_->pb);
            }
            av_.freeContext(context_);
        }
    }
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;

    bool Create(Container container, std::string& error)
    {
        const char* name = container == Container::Mp4 ? "mp4" : "matroska";
        const int made = av_.allocOutput(&context_, nullptr, name, nullptr);
        if (made < 0 || !context_) {
            error = std::string("cannot make a ") + name + " muxer (" + AvText(made) + ")";
            return false;
        }
        return true;
    }

    bool Attach(Sink& sink)
    {
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
        if (!buffer)
            return false;
        context_->pb = av_.allocIo(buffer, kIoBufferSize, 1, &sink, nullptr, WriteToSink, SeekInSink);
        if (!context_->pb) {
            av_free(buffer);
            return false;
        }
        return true;
    }

    AVFormatContext* operator->() const { return context_; }
    AVFormatContext* get() const { return context_; }

private:
    const MuxLibrary& av_;
    AVFormatContext* context_ = nullptr;
};

// The parameters the AC-3 is known by before it exists: enough for the muxer to take
// it in a trial.
void StandInAc3(AVCodecParameters* par, const AVStream* source)
{
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = AV_CODEC_ID_AC3;
    par->sample_rate = source && source->codecpar->sample_rate > 0 ? source->codecpar->sample_rate : 48000;
    par->frame_size = kAc3FrameSamples;
    av_channel_layout_default(&par->ch_layout, 2);
}

// Which film stream goes where in the output, and where the AC-3 goes.
struct Plan {
    std::vector<int> outputOf; // film stream → output stream, -1 when left out
    int ac3Output = -1;
};

// The output's streams, tags and chapters, in the film's order with the AC-3 after
// its source. `ac3` null: a stand-in is used. `only` ≥ 0 keeps that film stream alone
// (with no AC-3), to find which one a muxer refuses.
bool AddStreams(const MuxLibrary& av, AVFormatContext* out, const AVFormatContext* film, const FilmMux& mux,
                const AVStream* ac3, Plan& plan, int only = -1)
{
    const AVStream* source = film && mux.sourceStream >= 0 ? film->streams[mux.sourceStream] : nullptr;
    const auto addAc3 = [&] {
        AVStream* stream = av.newStream(out, nullptr);
        if (!stream)
            return false;
        if (ac3) {
            if (av.copyParameters(stream->codecpar, ac3->codecpar) < 0)
                return false;
            stream->codecpar->codec_tag = 0;
        } else {
            StandInAc3(stream->codecpar, source);
        }
        stream->time_base = AVRational{1, stream->codecpar->sample_rate};
        if (source) {
            stream->disposition = source->disposition;
            if (const char* language = Tag(source->metadata, "language"))
                av_dict_set(&stream->metadata, "language", language, 0);
        }
        if (!mux.title.empty()) {
            av_dict_set(&stream->metadata, "title", mux.title.c_str(), 0);
            // MP4 keeps no track titles: players show the handler's name instead.
            if (std::strcmp(out->oformat->name, "mp4") == 0)
                av_dict_set(&stream->metadata, "handler_name", mux.title.c_str(), 0);
        }
        plan.ac3Output = stream->index;
        return true;
    };

    plan.outputOf.assign(film ? film->nb_streams : 0, -1);
    for (unsigned i = 0; film && i < film->nb_streams; ++i) {
        const AVStream* in = film->streams[i];
        const bool isSource = int(i) == mux.sourceStream;
        if ((only >= 0 && int(i) != only) || !Copied(film, mux, int(i))) {
            if (isSource && only < 0 && !addAc3())
                return false;
            continue;
        }
        AVStream* stream = av.newStream(out, nullptr);
        if (!stream || av.copyParameters(stream->codecpar, in->codecpar) < 0)
            return false;
        // A tag the output's table gives another codec (or has no table for) is left to the muxer.
        const unsigned tag = in->codecpar->codec_tag;
        if (out->oformat->codec_tag && av.codecIdOfTag(out->oformat->codec_tag, tag) != in->codecpar->codec_id)
            stream->codecpar->codec_tag = 0;
        stream->time_base = in->time_base;
        stream->disposition = in->disposition;
        stream->avg_frame_rate = in->avg_frame_rate;
        stream->r_frame_rate = in->r_frame_rate;
        stream->sample_aspect_ratio = in->sample_aspect_ratio;
        av_dict_copy(&stream->metadata, in->metadata, 0);
        plan.outputOf[i] = stream->index;
        if (isSource && only < 0) {
            if (!addAc3())
                return false;
            // One default among the two: the AC-3, which the film is made for.
            stream->disposition &= ~AV_DISPOSITION_DEFAULT;
        }
    }
    if (!film && !addAc3())
        return false;

    if (film && only < 0) {
        av_dict_copy(&out->metadata, film->metadata, 0);
        if (film->nb_chapters > 0) {
            out->chapters = static_cast<AVChapter**>(av_calloc(film->nb_chapters, sizeof(AVChapter*)));
            if (!out->chapters)
                return false;
            for (unsigned i = 0; i < film->nb_chapters; ++i) {
                const AVChapter* in = film->chapters[i];
                auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
                if (!chapter)
                    return false;
                out->chapters[out->nb_chapters++] = chapter;
                chapter->id = in->id;
                chapter->time_base = in->time_base;
                chapter->start = in->start;
                chapter->end = in->end;
                av_dict_copy(&chapter->metadata, in->metadata, 0);
            }
        }
    }
    return true;
}

// Whether the muxer takes these streams: its header written to nowhere.
int TryHeader(const MuxLibrary& av, Container container, const AVFormatContext* film, const FilmMux& mux, int only)
{
    Muxer trial(av);
    std::string error;
    Sink nowhere;
    Plan plan;
    if (!trial.Create(container, error) || !trial.Attach(nowhere) ||
        !AddStreams(av, trial.get(), film, mux, nullptr, plan, only))
        return AVERROR(ENOMEM);
    AVDictionary* options = nullptr;
    if (container != Container::Mp4)
        av_dict_set(&options, "default_mode", "passthrough", 0);
    const int written = av.writeHeader(trial.get(), &options);
    av_dict_free(&options);
    return written;
}

std::string ContainerName(Container container)
{
    switch (container) {
    case Container::Matroska: return "a Matroska (.mkv) file";
    case Container::MatroskaAudio: return "a Matroska audio (.mka) file";
    case Container::Mp4: return "an MP4 file";
    }
    return {};
}

// The film's streams the output cannot hold, named, or an empty text.
std::string StreamsRefused(const MuxLibrary& av, Container container, const AVFormatContext* film, const FilmMux& mux)
{
    Muxer probe(av);
    std::string error;
    if (!probe.Create(container, error))
        return error;
    std::vector<std::string> refused;
    const std::string holder = ContainerName(container);
    for (unsigned i = 0; film && i < film->nb_streams; ++i) {
        const AVStream* stream = film->streams[i];
        if (!Copied(film, mux, int(i)))
            continue;
        const AVMediaType type = stream->codecpar->codec_type;
        std::string why;
        if (container == Container::MatroskaAudio && type == AVMEDIA_TYPE_VIDEO && !IsCoverPicture(stream))
            why = "holds no video (write an .mkv to keep it)";
        else if (type == AVMEDIA_TYPE_ATTACHMENT && container == Container::Mp4)
            why = "holds no attachments";
        else if (type != AVMEDIA_TYPE_ATTACHMENT &&
                 av.queryCodec(probe->oformat, stream->codecpar->codec_id, FF_COMPLIANCE_NORMAL) == 0)
            why = "cannot hold it";
        else if (TryHeader(av, container, film, mux, int(i)) < 0)
            why = "cannot hold it";
        if (!why.empty())
            refused.push_back(DescribeStream(av, stream) + ": " + holder + " " + why);
    }
    std::string text;
    for (const std::string& line : refused)
        text += (text.empty() ? "" : "; ") + line;
    return text;
}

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
    if (mux.film.empty())
        return checked;
    std::string error;
    checked.film = OpenInput(av, mux.film, nullptr, error);
    if (!checked.film) {
        checked.result = Failed(FilmMuxFailure::Input, error);
        return checked;
    }
    const AVFormatContext* film = checked.film.get();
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
        if (!packet_)
            return error = AVERROR(ENOMEM), nullptr;
        av_.packetUnref(packet_.get());
        const int read = av_.readFrame(file_, packet_.get());
        if (read == AVERROR_EOF)
            return nullptr;
        if (read < 0) {
            readFailed_ = true;
            return error = read, nullptr;
        }
        packet_->pts = packet_->dts = next_;
        packet_->duration = frameSamples_;
        packet_->pos = -1;
        next_ += frameSamples_;
        return packet_.get();
    }

    AVRational TimeBase() const { return timeBase_; }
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
            if (base && av_compare_ts(pending_->dts, ac3_.TimeBase(), until, *base) > 0)
                return 0;
            const int written = Write(pending_, ac3_.TimeBase(), ac3Output_);
            pending_ = nullptr;
            if (written < 0)
                return written;
        }
    }

    int Write(AVPacket* packet, AVRational from, int stream)
    {
        packet->stream_index = stream;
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

    if (!output.Create(mux.output, error))
        return Failed(FilmMuxFailure::Output, error);
    Sink sink{output.Descriptor()};
    if (!muxer.Attach(sink))
        return Failed(FilmMuxFailure::Output, mux.output + ": out of memory");
    const auto writeFailure = [&](int code) {
        output.Discard();
        if (ac3.ReadFailed())
            return Failed(FilmMuxFailure::Input, mux.ac3 + ": cannot read it to the end (" + AvText(code) + ")");
        return Failed(FilmMuxFailure::Output,
                      mux.output + ": cannot write the film (" +
                          (sink.error ? std::string(std::strerror(sink.error)) : AvText(code)) + ")");
    };

    AVDictionary* options = nullptr;
    if (checked.container != Container::Mp4)
        av_dict_set(&options, "default_mode", "passthrough", 0);
    const int header = av.writeHeader(muxer.get(), &options);
    av_dict_free(&options);
    if (header < 0)
        return writeFailure(header);

    Interleaver interleaver(av, muxer.get(), ac3, plan.ac3Output);
    MuxPtr<AVPacket> packet(av.packetAlloc(), {&av});
    if (!packet)
        return writeFailure(AVERROR(ENOMEM));
    for (int read; film && (read = av.readFrame(film, packet.get())) != AVERROR_EOF;) {
        if (read < 0) {
            output.Discard();
            return Failed(FilmMuxFailure::Input, mux.film + ": cannot read it to the end (" + AvText(read) + ")");
        }
        const AVStream* in = film->streams[packet->stream_index];
        const std::int64_t at = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        if (at != AV_NOPTS_VALUE) {
            if (const int written = interleaver.Ac3Until(at, &in->time_base); written < 0)
                return writeFailure(written);
        }
        const int to = plan.outputOf[std::size_t(packet->stream_index)];
        if (to < 0) {
            av.packetUnref(packet.get());
            continue;
        }
        packet->pos = -1;
        if (const int written = interleaver.Write(packet.get(), in->time_base, to); written < 0)
            return writeFailure(written);
    }
    if (const int written = interleaver.Ac3Until(0, nullptr); written < 0)
        return writeFailure(written);
    if (const int trailer = av.writeTrailer(muxer.get()); trailer < 0)
        return writeFailure(trailer);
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
    Checked checked = Check(*av, mux);
    if (!checked.result.ok())
        return checked.result;
    return WriteFilm(*av, mux, checked, output);
}
