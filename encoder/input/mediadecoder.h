#pragma once
// An input that is not WAV: opened with libavformat, its audio stream chosen
// and decoded with libavcodec, once from start to end, into interleaved
// samples that the encoder reads as it reads a WAV's data.

#include "ffmpeg/avhandles.h"
#include "ffmpeg/medialibrary.h"
#include "input/streamchoice.h"
#include "input/wavformat.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Closes a file descriptor it owns.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd);

private:
    int fd_ = -1;
};

class MediaDecoder {
public:
    // Opens `path` and chooses its stream; Error() tells why when it cannot.
    MediaDecoder(const std::string& path, std::optional<int> track);
    const std::string& Error() const { return error_; }
    const std::vector<std::string>& Warnings() const { return warnings_; }

    // Channels, mask and rate as probed; the sample size and count once decoded.
    const InputFormat& Format() const { return format_; }

    // Where the decoded samples go, in order and in place: room for up to `most`
    // samples (at least one; none stops the decode), then how many were put there.
    struct SampleSink {
        std::function<std::span<std::uint8_t>(std::int64_t most)> room;
        std::function<void(std::int64_t samples)> commit;
    };
    // Decodes the whole stream, handing its samples to `sink`, and telling
    // `progress` the share of the file read. False on an error that leaves no usable audio; damaged frames are
    // counted and passed over. The layout in Format() is known at the first
    // call of `sink`, the sample count once done. `threads` is the decoder's
    // (0: one per core, where the decoder can use them).
    bool DecodeTo(const SampleSink& sink, const std::function<void(double)>& progress, int threads = 0);
    bool Stopped() const { return stopped_; } // the sink refused more
    bool CutWhileRead() const { return cutWhileRead_; } // the file shrank while it was decoded
    int DamagedFrames() const { return damaged_; }
    int StreamIndex() const { return stream_; } // the chosen stream's number in the file

private:
    static void CountLoggedError(void* object, int level, const char* format, va_list arguments);
    bool Fail(const std::string& what, int code = 0);
    int ReadPacket(AVPacket* packet, const std::function<void(double)>& progress);
    bool DecodeBatched(const std::function<void(double)>& progress, int decoders, int& readStatus);
    bool DecodeStreamed(const std::function<void(double)>& progress, int threads, int& readStatus);
    bool ReadEnded(int readStatus);      // false when the file shrank or memory ran out
    bool TakeFrame(AVFrame* frame);
    bool Flush();                        // commits what the room holds
    bool ShrankWhileRead();

    const MediaLibrary* av_ = nullptr;
    MediaPtr<AVFormatContext> file_;
    MediaPtr<AVCodecContext> codec_;
    int stream_ = -1;
    std::int64_t fileSize_ = 0;          // when it was opened
    FileDescriptor watched_;             // the same file, whatever its name becomes, for its size at the end
    InputFormat format_;
    AVSampleFormat storedFormat_ = AV_SAMPLE_FMT_NONE; // what the file of samples holds
    AvPtr<SwrContext> interleave_;
    AVSampleFormat interleaveFrom_ = AV_SAMPLE_FMT_NONE;
    std::span<std::uint8_t> room_;       // the sink's, not yet committed
    std::int64_t filled_ = 0;            // samples in room_
    std::vector<const std::uint8_t*> planes_;
    std::int64_t written_ = 0;
    int damaged_ = 0;
    std::atomic<int> loggedErrors_{0};  // errors codec_ logged (a CRC mismatch is only logged)
    const SampleSink* sink_ = nullptr;
    bool stopped_ = false;
    bool cutWhileRead_ = false;
    std::vector<std::string> warnings_;
    std::string error_;
};
