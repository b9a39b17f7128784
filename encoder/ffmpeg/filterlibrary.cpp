/*
 * Loads libavfilter on the first request and hands out one table of its functions, shared by the
 * whole process. An error text marks a failed load, and callers then get null.
 */
#include "ffmpeg/filterlibrary.h"

#include "ffmpeg/dynamiclibrary.h"

namespace {

// The soname of the libavfilter these headers describe, e.g. "libavfilter.so.8".
const std::string kSoname = "libavfilter.so." + std::to_string(LIBAVFILTER_VERSION_MAJOR);

struct Loaded {
    FilterLibrary library;
    std::string error;
};

template <typename F>
bool Bind(void* handle, const char* name, F& to, std::string& error)
{
    return BindFunction(handle, kSoname, name, to, error);
}

Loaded Load()
{
    Loaded loaded;
    void* handle = OpenLibrary(kSoname, "for the filters", loaded.error);
    if (!handle)
        return loaded;
    FilterLibrary& l = loaded.library;
    std::string& e = loaded.error;
    // The single & runs every Bind even after one has failed, where && would stop early. The error
    // still names only the first function missing.
    const bool all = Bind(handle, "avfilter_get_by_name", l.getByName, e) &
                     Bind(handle, "avfilter_graph_alloc", l.graphAlloc, e) &
                     Bind(handle, "avfilter_graph_free", l.graphFree, e) &
                     Bind(handle, "avfilter_graph_create_filter", l.createFilter, e) &
                     Bind(handle, "avfilter_graph_parse_ptr", l.parse, e) &
                     Bind(handle, "avfilter_graph_config", l.configure, e) &
                     Bind(handle, "avfilter_inout_alloc", l.inoutAlloc, e) &
                     Bind(handle, "avfilter_inout_free", l.inoutFree, e) &
                     Bind(handle, "av_buffersrc_add_frame_flags", l.addFrame, e) &
                     Bind(handle, "av_buffersink_get_frame", l.getFrame, e);
    // The pointers already bound are dead after this; the error set by Bind keeps Get from handing
    // them out.
    if (!all)
        dlclose(handle);
    return loaded;
}

} // namespace

const FilterLibrary* FilterLibrary::Get(std::string* error)
{
    // Initialised once, even with several threads calling. A failure is kept as well and not
    // retried.
    static const Loaded loaded = Load();
    if (!loaded.error.empty()) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.library;
}
