#pragma once
// libavformat and libavcodec, opened the first time an input is not WAV. A WAV
// encode never loads them: linking them would load every codec and device
// FFmpeg knows at each start of the encoder.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <string>

struct MediaLibrary {
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
    decltype(&av_find_best_stream) findBestStream = nullptr;
    decltype(&av_read_frame) readFrame = nullptr;
    decltype(&avcodec_find_decoder) findDecoder = nullptr;
    decltype(&avcodec_alloc_context3) allocContext = nullptr;
    decltype(&avcodec_free_context) freeContext = nullptr;
    decltype(&avcodec_parameters_to_context) parametersToContext = nullptr;
    decltype(&avcodec_open2) openCodec = nullptr;
    decltype(&avcodec_send_packet) sendPacket = nullptr;
    decltype(&avcodec_receive_frame) receiveFrame = nullptr;
    decltype(&av_packet_alloc) packetAlloc = nullptr;
    decltype(&av_packet_free) packetFree = nullptr;
    decltype(&av_packet_unref) packetUnref = nullptr;
    decltype(&avcodec_get_name) codecName = nullptr;
    decltype(&avcodec_descriptor_get) codecDescriptor = nullptr;
    // libavutil's, reached through libavformat: the window links no FFmpeg library.
    decltype(&av_channel_layout_describe) describeLayout = nullptr;
    decltype(&av_dict_set) dictSet = nullptr;
    decltype(&av_dict_free) dictFree = nullptr;
    decltype(&av_dict_get) dictGet = nullptr;
    decltype(&av_frame_alloc) frameAlloc = nullptr;
    decltype(&av_frame_free) frameFree = nullptr;
    decltype(&av_frame_unref) frameUnref = nullptr;
    decltype(&av_strdup) strdup = nullptr;

    // FFmpeg's audio decoders by name, comma-separated: the only ones a probe may open.
    std::string audioDecoders;

    // The libraries, or null with `error` set; loaded once, kept to the end of the program.
    static const MediaLibrary* Get(std::string* error);
};

// Streams the header already names as video, subtitles or attachments are neither
// analysed nor read: only audio (and what is not known yet) is looked into. Whatever
// streams the probe meets, only audio decoders may open, so that no image or video
// decoder ever runs on a hostile file (nor prints its own lines). Call it before
// avformat_find_stream_info.
void DiscardAllButAudio(AVFormatContext* file);

// Owners that free through the library that made the object.
struct MediaDeleter {
    const MediaLibrary* library = nullptr;
    void operator()(AVFormatContext* p) const { library->closeInput(&p); }
    void operator()(AVCodecContext* p) const { library->freeContext(&p); }
    void operator()(AVPacket* p) const { library->packetFree(&p); }
    void operator()(AVFrame* p) const { library->frameFree(&p); }
};
template <typename T>
using MediaPtr = std::unique_ptr<T, MediaDeleter>;
