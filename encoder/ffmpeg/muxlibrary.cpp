/*
 * Fills a table of libavformat and libavcodec functions for reading an input and writing packets
 * to another container. Load opens both libraries and looks each function up by name;
 * MuxLibrary::Get runs it on the first call and gives every later caller the same table, or null
 * and the same error text.
 */
#include "ffmpeg/muxlibrary.h"

#include "ffmpeg/formatandcodec.h"

namespace {

// Whether the load worked is told by the error alone: empty means that the table is complete.
struct Loaded {
    MuxLibrary library;
    std::string error;
};

Loaded Load()
{
    Loaded loaded;
    MuxLibrary& l = loaded.library;
    std::string& e = loaded.error;
    FormatAndCodec libraries;
    if (!libraries.Open("to write a film", e))
        return loaded;
    void* format = libraries.format;
    void* codec = libraries.codec;
    const std::string& f = FormatAndCodec::formatSoname;
    const std::string& c = FormatAndCodec::codecSoname;
    // Every name is bound even after a miss, so that the first missing one is named.
    const bool all =
        BindFunction(format, f, "avformat_open_input", l.openInput, e) &
        BindFunction(format, f, "avformat_find_stream_info", l.findStreamInfo, e) &
        BindFunction(format, f, "avformat_close_input", l.closeInput, e) &
        BindFunction(format, f, "av_find_input_format", l.findInputFormat, e) &
        BindFunction(format, f, "av_read_frame", l.readFrame, e) &
        BindFunction(format, f, "avformat_alloc_output_context2", l.allocOutput, e) &
        BindFunction(format, f, "avformat_free_context", l.freeContext, e) &
        BindFunction(format, f, "avformat_new_stream", l.newStream, e) &
        BindFunction(format, f, "avformat_query_codec", l.queryCodec, e) &
        BindFunction(format, f, "avformat_write_header", l.writeHeader, e) &
        BindFunction(format, f, "av_interleaved_write_frame", l.writeFrame, e) &
        BindFunction(format, f, "av_write_trailer", l.writeTrailer, e) &
        BindFunction(format, f, "avio_alloc_context", l.allocIo, e) &
        BindFunction(format, f, "avio_context_free", l.freeIo, e) &
        BindFunction(format, f, "avio_flush", l.flushIo, e) &
        BindFunction(format, f, "av_codec_get_id", l.codecIdOfTag, e) &
        BindFunction(codec, c, "avcodec_parameters_copy", l.copyParameters, e) &
        BindFunction(codec, c, "av_packet_alloc", l.packetAlloc, e) &
        BindFunction(codec, c, "av_packet_free", l.packetFree, e) &
        BindFunction(codec, c, "av_packet_unref", l.packetUnref, e) &
        BindFunction(codec, c, "av_packet_rescale_ts", l.rescalePacket, e) &
        BindFunction(codec, c, "avcodec_get_name", l.codecName, e);
    // One missing function gives up the whole table: the libraries are closed, so pointers already
    // bound must not be called, and the error makes Get return null.
    if (!all) {
        libraries.Close();
        return loaded;
    }
    // Silent: every failure is told by our own lines.
    av_log_set_level(AV_LOG_QUIET);
    return loaded;
}

} // namespace

const MuxLibrary* MuxLibrary::Get(std::string* error)
{
    // Made on the first call, while threads that arrive meanwhile wait. A failure is remembered
    // too, so later calls repeat its text without opening the libraries again.
    static const Loaded loaded = Load();
    if (!loaded.error.empty()) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.library;
}
