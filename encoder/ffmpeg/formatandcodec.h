#pragma once
// libavformat and libavcodec of the versions the headers describe, opened as a pair for
// the loaders that need both (reading an input, writing a film).

#include "ffmpeg/dynamiclibrary.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
}

#include <string>

struct FormatAndCodec {
    // e.g. "libavformat.so.59"
    static inline const std::string formatSoname = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
    static inline const std::string codecSoname = "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR);

    void* format = nullptr;
    void* codec = nullptr;

    // Both, or neither with `error` saying why and what for.
    bool Open(const char* purpose, std::string& error)
    {
        format = OpenLibrary(formatSoname, purpose, error);
        codec = format ? OpenLibrary(codecSoname, purpose, error) : nullptr;
        if (!codec && format) {
            dlclose(format);
            format = nullptr;
        }
        return codec != nullptr;
    }
    void Close()
    {
        dlclose(codec);
        dlclose(format);
        codec = format = nullptr;
    }
};
