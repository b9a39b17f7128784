/*
 * Chooses a container by file name and wraps the libavformat muxer that writes it. Create must
 * come first, then Attach, then WriteHeader. From there the muxer's bytes reach WriteToSink and
 * its jumps SeekInSink, which share the position and size kept in the Sink.
 */
#include "output/muxoutput.h"

#include "output/outputfile.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace {

constexpr int kIoBufferSize = 1 << 16;

std::string Extension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "films.old/movie" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

int WriteToSink(void* opaque, std::uint8_t* data, int size)
{
    auto* sink = static_cast<Sink*>(opaque);
    // With no descriptor the write is skipped but counted, so a trial runs as if it had succeeded.
    // On failure the position stays put and the first errno is kept for later failures too.
    if (sink->fd >= 0 && !WriteAt(sink->fd, data, std::size_t(size), sink->position)) {
        if (!sink->error)
            sink->error = errno ? errno : EIO;
        return AVERROR(sink->error);
    }
    sink->position += size;
    // Rewriting earlier bytes must not shrink the size: 8 bytes written at 40 in a sink of 1000
    // leave position 48 and size 1000.
    sink->size = std::max(sink->size, sink->position);
    return size;
}

std::int64_t SeekInSink(void* opaque, std::int64_t offset, int whence)
{
    auto* sink = static_cast<Sink*>(opaque);
    // AVSEEK_FORCE is a flag added to the mode, so it is masked off. AVSEEK_SIZE only asks for the
    // size and moves nothing.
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

} // namespace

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

std::string ContainerName(Container container)
{
    switch (container) {
    case Container::Matroska: return "a Matroska (.mkv) file";
    case Container::MatroskaAudio: return "a Matroska audio (.mka) file";
    case Container::Mp4: return "an MP4 file";
    }
    return {};
}

std::string AvText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

Muxer::~Muxer()
{
    if (!context_)
        return;
    if (context_->pb) {
        // The library may have replaced the buffer given in Attach, so the one the byte stream
        // holds now is freed. Freeing the context does not free a custom byte stream, hence this
        // comes first.
        av_freep(&context_->pb->buffer);
        av_.freeIo(&context_->pb);
    }
    av_.freeContext(context_);
}

bool Muxer::Create(Container container, std::string& error)
{
    // .m4v is MP4 by another name (FFmpeg's "m4v" is bare MPEG-4 video).
    const char* name = container == Container::Mp4 ? "mp4" : "matroska";
    const int made = av_.allocOutput(&context_, nullptr, name, nullptr);
    if (made < 0 || !context_) {
        error = std::string("cannot make a ") + name + " muxer (" + AvText(made) + ")";
        return false;
    }
    container_ = container;
    return true;
}

bool Muxer::Attach(Sink& sink)
{
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!buffer)
        return false;
    context_->pb = av_.allocIo(buffer, kIoBufferSize, 1, &sink, nullptr, WriteToSink, SeekInSink);
    if (!context_->pb) {
        // Until allocIo succeeds the buffer is still ours to free.
        av_free(buffer);
        return false;
    }
    return true;
}

int Muxer::WriteHeader()
{
    AVDictionary* options = nullptr;
    if (container_ != Container::Mp4)
        av_dict_set(&options, "default_mode", "passthrough", 0);
    const int written = av_.writeHeader(context_, &options);
    // The call leaves the options it did not use in the dictionary, so it is freed whether or not
    // the header was written.
    av_dict_free(&options);
    return written;
}
