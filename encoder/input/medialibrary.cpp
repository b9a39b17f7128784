#include "medialibrary.h"

#include <dlfcn.h>

namespace {

// The sonames these headers describe, e.g. "libavformat.so.59".
const std::string kFormatSoname = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
const std::string kCodecSoname = "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR);

struct Loaded {
    MediaLibrary library;
    std::string error;
};

template <typename F>
bool Bind(void* handle, const std::string& soname, const char* name, F& to, std::string& error)
{
    to = reinterpret_cast<F>(dlsym(handle, name));
    if (!to && error.empty())
        error = soname + " lacks " + name;
    return to != nullptr;
}

void* Open(const std::string& soname, std::string& error)
{
    void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error.empty()) {
        const char* why = dlerror();
        error = "cannot load " + soname + " to read this input" + (why ? std::string(" (") + why + ")" : "");
    }
    return handle;
}

Loaded Load()
{
    Loaded loaded;
    MediaLibrary& l = loaded.library;
    std::string& e = loaded.error;
    void* format = Open(kFormatSoname, e);
    void* codec = format ? Open(kCodecSoname, e) : nullptr;
    if (!format || !codec)
        return loaded;
    const std::string& f = kFormatSoname;
    const std::string& c = kCodecSoname;
    // Every name is bound even after a miss, so that the first missing one is named.
    const bool all = Bind(format, f, "avformat_open_input", l.openInput, e) &
                     Bind(format, f, "avformat_find_stream_info", l.findStreamInfo, e) &
                     Bind(format, f, "avformat_close_input", l.closeInput, e) &
                     Bind(format, f, "av_find_best_stream", l.findBestStream, e) &
                     Bind(format, f, "av_read_frame", l.readFrame, e) &
                     Bind(codec, c, "avcodec_find_decoder", l.findDecoder, e) &
                     Bind(codec, c, "avcodec_alloc_context3", l.allocContext, e) &
                     Bind(codec, c, "avcodec_free_context", l.freeContext, e) &
                     Bind(codec, c, "avcodec_parameters_to_context", l.parametersToContext, e) &
                     Bind(codec, c, "avcodec_open2", l.openCodec, e) &
                     Bind(codec, c, "avcodec_send_packet", l.sendPacket, e) &
                     Bind(codec, c, "avcodec_receive_frame", l.receiveFrame, e) &
                     Bind(codec, c, "av_packet_alloc", l.packetAlloc, e) &
                     Bind(codec, c, "av_packet_free", l.packetFree, e) &
                     Bind(codec, c, "av_packet_unref", l.packetUnref, e) &
                     Bind(codec, c, "avcodec_get_name", l.codecName, e) &
                     Bind(codec, c, "avcodec_descriptor_get", l.codecDescriptor, e) &
                     Bind(format, f, "av_channel_layout_describe", l.describeLayout, e) &
                     Bind(format, f, "av_dict_set", l.dictSet, e) & Bind(format, f, "av_dict_free", l.dictFree, e);
    if (!all) {
        dlclose(codec);
        dlclose(format);
        return loaded;
    }
    // Silent: every failure is told by our own lines.
    if (auto setLevel = reinterpret_cast<decltype(&av_log_set_level)>(dlsym(format, "av_log_set_level")))
        setLevel(AV_LOG_QUIET);
    return loaded;
}

} // namespace

void DiscardAllButAudio(AVFormatContext* file)
{
    for (unsigned i = 0; i < file->nb_streams; ++i) {
        const AVMediaType type = file->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_SUBTITLE || type == AVMEDIA_TYPE_ATTACHMENT)
            file->streams[i]->discard = AVDISCARD_ALL;
    }
}

const MediaLibrary* MediaLibrary::Get(std::string* error)
{
    static const Loaded loaded = Load();
    if (!loaded.error.empty()) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.library;
}
