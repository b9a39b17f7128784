#pragma once
// libavfilter, opened the first time a filter chain is asked for. Most runs use
// no filter, and linking the library would load over a hundred others (every
// codec and device FFmpeg knows) at each start of the encoder.

#include <cstdint>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <memory>
#include <string>

struct FilterLibrary {
    decltype(&avfilter_get_by_name) getByName = nullptr;
    decltype(&avfilter_graph_alloc) graphAlloc = nullptr;
    decltype(&avfilter_graph_free) graphFree = nullptr;
    decltype(&avfilter_graph_create_filter) createFilter = nullptr;
    decltype(&avfilter_graph_parse_ptr) parse = nullptr;
    decltype(&avfilter_graph_config) configure = nullptr;
    decltype(&avfilter_inout_alloc) inoutAlloc = nullptr;
    decltype(&avfilter_inout_free) inoutFree = nullptr;
    decltype(&av_buffersrc_add_frame_flags) addFrame = nullptr;
    decltype(&av_buffersink_get_frame) getFrame = nullptr;

    // The library, or null with `error` set; loaded once, kept to the end of the program.
    static const FilterLibrary* Get(std::string* error);
};

// A filter graph freed through the library that made it.
struct FilterGraphDeleter {
    const FilterLibrary* library = nullptr;
    void operator()(AVFilterGraph* graph) const
    {
        if (library)
            library->graphFree(&graph);
    }
};
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;
