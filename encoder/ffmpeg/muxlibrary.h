#pragma once
// The parts of libavformat and libavcodec that copy a film's streams into a new
// container, opened the first time a film is written. libavutil is linked.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <string>

struct MuxLibrary {
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
    decltype(&av_find_input_format) findInputFormat = nullptr;
    decltype(&av_read_frame) readFrame = nullptr;
    decltype(&avformat_alloc_output_context2) allocOutput = nullptr;
    decltype(&avformat_free_context) freeContext = nullptr;
    decltype(&avformat_new_stream) newStream = nullptr;
    decltype(&avformat_query_codec) queryCodec = nullptr;
    decltype(&avformat_write_header) writeHeader = nullptr;
    decltype(&av_interleaved_write_frame) writeFrame = nullptr;
    decltype(&av_write_trailer) writeTrailer = nullptr;
    decltype(&avio_alloc_context) allocIo = nullptr;
    decltype(&avio_context_free) freeIo = nullptr;
    decltype(&avio_flush) flushIo = nullptr;
    decltype(&av_codec_get_id) codecIdOfTag = nullptr;
    decltype(&avcodec_parameters_copy) copyParameters = nullptr;
    decltype(&av_packet_alloc) packetAlloc = nullptr;
    decltype(&av_packet_free) packetFree = nullptr;
    decltype(&av_packet_unref) packetUnref = nullptr;
    decltype(&av_packet_rescale_ts) rescalePacket = nullptr;
    decltype(&avcodec_get_name) codecName = nullptr;

    // The libraries, or null with `error` set; loaded once, kept to the end of the program.
    static const MuxLibrary* Get(std::string* error);
};

// Owners that free through the library that made the object.
struct MuxDeleter {
    const MuxLibrary* library = nullptr;
    void operator()(AVPacket* p) const { library->packetFree(&p); }
};
template <typename T>
using MuxPtr = std::unique_ptr<T, MuxDeleter>;

// An input file, closed through the library that opened it.
struct InputCloser {
    const MuxLibrary* library = nullptr;
    void operator()(AVFormatContext* p) const { library->closeInput(&p); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
