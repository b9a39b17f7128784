/*
 * Lays out the streams of a film's copy and finds which of them a container refuses. AddStreams
 * walks the film's streams in order, copies those that Copied lets through, sets the AC-3 at its
 * source's place and records both in the Plan. TryHeader runs AddStreams on a throwaway muxer that
 * writes nowhere, with StandInAc3 in place of the real track. StreamsRefused tries the film's
 * streams one at a time, with cheaper checks first, and joins the reasons into one text.
 */
#include "output/filmstreams.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <cstring>

// The text belongs to the dictionary, so it lasts only until that entry is changed or freed. With
// flags 0 the whole key must match, in any case.
const char* Tag(const AVDictionary* tags, const char* key)
{
    const AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, 0);
    return entry ? entry->value : nullptr;
}

// Cover art is carried as a video stream, so the codec type alone would take it for moving video.
bool IsCoverPicture(const AVStream* stream)
{
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

namespace {

// MP4's chapters as a text track: the muxer writes it again from the chapter list.
bool IsChapterTrack(const AVFormatContext* film, const AVStream* stream)
{
    const AVCodecParameters* par = stream->codecpar;
    // Without chapters there is nothing to write the track again from, so it is then copied like
    // other data.
    return film->nb_chapters > 0 && par->codec_type == AVMEDIA_TYPE_DATA && par->codec_id == AV_CODEC_ID_BIN_DATA &&
           par->codec_tag == MKTAG('t', 'e', 'x', 't');
}

// Whether a film stream goes into the output as it is.
bool Copied(const AVFormatContext* film, const FilmMux& mux, int index)
{
    // A `sourceStream` of -1 matches no index, so then only a chapter track is left out.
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

// The parameters the AC-3 is known by before it exists: enough for the muxer to take
// it in a trial.
void StandInAc3(AVCodecParameters* par, const AVStream* source)
{
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = AV_CODEC_ID_AC3;
    // The rate must be above zero because AddStreams makes the time base 1/rate from it: a 44100
    // Hz source gives 1/44100, an unknown rate 1/48000.
    par->sample_rate = source && source->codecpar->sample_rate > 0 ? source->codecpar->sample_rate : 48000;
    par->frame_size = kAc3FrameSamples;
    av_channel_layout_default(&par->ch_layout, 2);
}

} // namespace

bool AddStreams(const MuxLibrary& av, AVFormatContext* out, const AVFormatContext* film, const FilmMux& mux,
                const AVStream* ac3, Plan& plan, int only)
{
    const AVStream* source = film && mux.sourceStream >= 0 ? film->streams[mux.sourceStream] : nullptr;
    // A new stream is appended to the output, so the moment of this call decides the AC-3's place.
    // It takes the source's language and disposition but not its title, which comes from
    // `mux.title` alone.
    const auto addAc3 = [&] {
        AVStream* stream = av.newStream(out, nullptr);
        if (!stream)
            return false;
        if (ac3) {
            if (av.copyParameters(stream->codecpar, ac3->codecpar) < 0)
                return false;
            // A tag from another context may not suit this container; 0 lets the muxer choose.
            stream->codecpar->codec_tag = 0;
        } else {
            StandInAc3(stream->codecpar, source);
        }
        stream->time_base = AVRational{1, stream->codecpar->sample_rate};
        if (source) {
            stream->disposition = source->disposition;
            if (const char* language = Tag(source->metadata, "language"))
                av_dict_set(&stream->metadata, "language", language, 0);
        } else {
            stream->disposition = AV_DISPOSITION_DEFAULT; // the file's one track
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

    // Skipped streams keep the -1. For video 0, source 1 and subtitle 2, dropping the source gives
    // {0, -1, 2} with the AC-3 at 1; keeping it gives {0, 1, 3} with the AC-3 at 2.
    plan.outputOf.assign(film ? film->nb_streams : 0, -1);
    for (unsigned i = 0; film && i < film->nb_streams; ++i) {
        const AVStream* in = film->streams[i];
        const bool isSource = int(i) == mux.sourceStream;
        if ((only >= 0 && int(i) != only) || !Copied(film, mux, int(i))) {
            // The source itself is left out here, so the AC-3 takes its place in the order.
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
            // `stream` stays valid while another is added, since the context holds pointers to its
            // streams. The AC-3 reads its disposition from the film's source, so clearing the flag
            // on the copy below does not touch it.
            if (!addAc3())
                return false;
            // One default among the two: the AC-3, which the film is made for.
            stream->disposition &= ~AV_DISPOSITION_DEFAULT;
        }
    }
    if (!film && !addAc3())
        return false;

    // A trial of a single stream goes without the film's tags and chapters, so the answer concerns
    // that stream.
    if (film && only < 0) {
        av_dict_copy(&out->metadata, film->metadata, 0);
        if (film->nb_chapters > 0) {
            // The context frees this list with its own allocator, so it must come from av_calloc
            // and not from new.
            out->chapters = static_cast<AVChapter**>(av_calloc(film->nb_chapters, sizeof(AVChapter*)));
            if (!out->chapters)
                return false;
            for (unsigned i = 0; i < film->nb_chapters; ++i) {
                const AVChapter* in = film->chapters[i];
                auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
                if (!chapter)
                    return false;
                // The chapter is hung in the list and counted before it is filled, so after a
                // failure further on the context still frees exactly what was made.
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

// A negative result means refused. A failure while setting up is reported as ENOMEM, so callers
// need only test the sign.
int TryHeader(const MuxLibrary& av, Container container, const AVFormatContext* film, const FilmMux& mux, int only)
{
    Muxer trial(av);
    std::string error;
    Sink nowhere;
    Plan plan;
    if (!trial.Create(container, error) || !trial.Attach(nowhere) ||
        !AddStreams(av, trial.get(), film, mux, nullptr, plan, only))
        return AVERROR(ENOMEM);
    return trial.WriteHeader();
}

std::string StreamsRefused(const MuxLibrary& av, Container container, const AVFormatContext* film, const FilmMux& mux)
{
    // Made only for its output format, which queryCodec needs; no header is written with it.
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
        // The .mka and .mkv containers share one muxer, which would accept video, so this rule has
        // to be kept here. Cover pictures pass.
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
    // Gives, for example, "stream 4 (ass, eng, "Signs"): an MP4 file cannot hold it", with "; "
    // between entries.
    for (const std::string& line : refused)
        text += (text.empty() ? "" : "; ") + line;
    return text;
}
