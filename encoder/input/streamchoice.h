#pragma once
// Which stream of a media file is encoded, and what its channels are called in
// the encoder's terms. Plain data in and out: no file is read here.

#include <cstdint> // before FFmpeg's headers, which need its constant macros

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
}

#include <optional>
#include <string>
#include <vector>

struct StreamSummary {
    int index = 0;
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    std::string codec;         // "flac", "dts", "h264"
    std::string layout;        // "5.1(side)", "" for streams without audio
    std::string language;      // "" when the file does not say
};

struct StreamChoice {
    int index = -1;
    std::string warning;       // the other audio streams, when there are several
    std::string error;         // empty when a stream is chosen
};

// "stream 1 (dts, 5.1(side), eng)"
std::string DescribeStream(const StreamSummary& stream);

// `track` is the -track switch (a stream number as the file lists them), `best`
// the container's own choice among its audio streams (-1 for none).
StreamChoice ChooseStream(const std::vector<StreamSummary>& streams, int best, std::optional<int> track);

// The layout as a channel mask the way a WAV gives one, or 0 where it names no
// usable positions (unknown order, ambisonics, a position twice or out of order).
std::uint64_t MaskOfLayout(const AVChannelLayout& layout);
