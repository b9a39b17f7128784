#pragma once
// The container a film is written in, and the muxer that writes it: its context and
// the byte stream under it, into a file descriptor or, for a trial, nowhere.

#include "ffmpeg/muxlibrary.h"

#include <cstdint>
#include <optional>
#include <string>

enum class Container { Matroska, MatroskaAudio, Mp4 };

// By the name's extension (.mkv, .mka, .mp4, .m4v, any case).
std::optional<Container> ContainerOf(const std::string& path);
std::string ContainerName(Container container); // "an MP4 file"

std::string AvText(int code);

// Where the muxer's bytes go: `fd`, or nowhere when it is -1 (a trial that only asks
// the muxer whether it takes the streams).
struct Sink {
    int fd = -1;
    std::int64_t position = 0;
    std::int64_t size = 0;
    int error = 0;             // the first errno a write met
};

// The output's muxer context and its byte stream, freed through the library.
class Muxer {
public:
    explicit Muxer(const MuxLibrary& av) : av_(av) {}
    ~Muxer();
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;

    bool Create(Container container, std::string& error);
    // The bytes go to `sink`, which must outlive the muxer.
    bool Attach(Sink& sink);
    // Every track's default flag as its disposition says, none inferred.
    int WriteHeader();

    AVFormatContext* operator->() const { return context_; }
    AVFormatContext* get() const { return context_; }

private:
    const MuxLibrary& av_;
    Container container_ = Container::Matroska;
    AVFormatContext* context_ = nullptr;
};
