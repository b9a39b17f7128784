/*
 * Opens libavformat and libavcodec at run time and fills one table of function pointers through
 * which callers reach FFmpeg. Load does the work and leaves either a filled table or an error
 * text; MediaLibrary::Get runs it once and turns an error text into a null result. Loading also
 * collects the names of the audio decoders, which DiscardAllButAudio later puts on an opened file
 * as its codec whitelist.
 */
#include "ffmpeg/medialibrary.h"

#include "ffmpeg/formatandcodec.h"

namespace {

// An empty error is the only mark of success: Get looks at nothing else.
struct Loaded {
    MediaLibrary library;
    std::string error;
};

Loaded Load()
{
    Loaded loaded;
    MediaLibrary& l = loaded.library;
    std::string& e = loaded.error;
    FormatAndCodec libraries;
    if (!libraries.Open("to read this input", e))
        return loaded;
    void* format = libraries.format;
    void* codec = libraries.codec;
    decltype(&av_codec_iterate) iterate = nullptr;
    decltype(&av_codec_is_decoder) isDecoder = nullptr;
    const std::string& f = FormatAndCodec::formatSoname;
    const std::string& c = FormatAndCodec::codecSoname;
    // Every name is bound even after a miss, so that the first missing one is named.
    const bool all =
        BindFunction(format, f, "avformat_open_input", l.openInput, e) &
        BindFunction(format, f, "avformat_find_stream_info", l.findStreamInfo, e) &
        BindFunction(format, f, "avformat_close_input", l.closeInput, e) &
        BindFunction(format, f, "av_find_best_stream", l.findBestStream, e) &
        BindFunction(format, f, "av_read_frame", l.readFrame, e) &
        BindFunction(codec, c, "avcodec_find_decoder", l.findDecoder, e) &
        BindFunction(codec, c, "avcodec_alloc_context3", l.allocContext, e) &
        BindFunction(codec, c, "avcodec_free_context", l.freeContext, e) &
        BindFunction(codec, c, "avcodec_parameters_to_context", l.parametersToContext, e) &
        BindFunction(codec, c, "avcodec_open2", l.openCodec, e) &
        BindFunction(codec, c, "avcodec_send_packet", l.sendPacket, e) &
        BindFunction(codec, c, "avcodec_receive_frame", l.receiveFrame, e) &
        BindFunction(codec, c, "av_packet_alloc", l.packetAlloc, e) &
        BindFunction(codec, c, "av_packet_free", l.packetFree, e) &
        BindFunction(codec, c, "av_packet_unref", l.packetUnref, e) &
        BindFunction(codec, c, "avcodec_get_name", l.codecName, e) &
        BindFunction(codec, c, "avcodec_descriptor_get", l.codecDescriptor, e) &
        BindFunction(format, f, "av_channel_layout_describe", l.describeLayout, e) &
        BindFunction(format, f, "av_dict_set", l.dictSet, e) &
        BindFunction(format, f, "av_dict_free", l.dictFree, e) &
        BindFunction(format, f, "av_dict_get", l.dictGet, e) &
        BindFunction(format, f, "av_frame_alloc", l.frameAlloc, e) &
        BindFunction(format, f, "av_frame_free", l.frameFree, e) &
        BindFunction(format, f, "av_frame_unref", l.frameUnref, e) &
        BindFunction(format, f, "av_strdup", l.strdup, e) &
        BindFunction(codec, c, "av_codec_iterate", iterate, e) &
        BindFunction(codec, c, "av_codec_is_decoder", isDecoder, e);
    // Pointers already bound would dangle after Close; the error text keeps Get from handing them
    // out. On success the handles stay open, since FormatAndCodec has no destructor and the table
    // needs them.
    if (!all) {
        libraries.Close();
        return loaded;
    }
    // av_codec_iterate keeps its place in state, which must start null, and returns null after the
    // last codec. The comma goes before each name but the first, so that aac and flac would give
    // "aac,flac".
    void* state = nullptr;
    while (const AVCodec* codec = iterate(&state))
        if (codec->type == AVMEDIA_TYPE_AUDIO && isDecoder(codec))
            l.audioDecoders += (l.audioDecoders.empty() ? "" : ",") + std::string(codec->name);
    // Silent: every failure is told by our own lines.
    if (auto setLevel = reinterpret_cast<decltype(&av_log_set_level)>(dlsym(format, "av_log_set_level")))
        setLevel(AV_LOG_QUIET);
    return loaded;
}

} // namespace

void DiscardAllButAudio(AVFormatContext* file)
{
    // The context came from the library, so it is loaded; its close frees the list.
    if (const MediaLibrary* library = MediaLibrary::Get(nullptr); library && !file->codec_whitelist)
        file->codec_whitelist = library->strdup(library->audioDecoders.c_str());
    // Only the streams known at this moment are marked; one that turns up later is held back by
    // the whitelist alone. Data and unknown types keep their setting.
    for (unsigned i = 0; i < file->nb_streams; ++i) {
        const AVMediaType type = file->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_SUBTITLE || type == AVMEDIA_TYPE_ATTACHMENT)
            file->streams[i]->discard = AVDISCARD_ALL;
    }
}

const MediaLibrary* MediaLibrary::Get(std::string* error)
{
    // The initialiser runs once even when several threads arrive together, the others waiting for
    // it; a failed load is kept as well and not tried again.
    static const Loaded loaded = Load();
    if (!loaded.error.empty()) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.library;
}
