// Feeds arbitrary files to the encoder's input path for files that are not WAV:
// libavformat's probing and libavcodec's decoding are FFmpeg's, ours is the
// stream choice, the layout mapping, the decoded samples' bookkeeping and the
// error paths. The first byte chooses -track (or none) and how the stream
// choice alone is tried on a made-up list of streams.
#include "input/mediadecoder.h"
#include "input/streamchoice.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "encoder_media_fuzz: %s\n", what);
        std::abort();
    }
}

// A made-up stream list from the bytes: the choice must name an audio stream or say why not.
void FuzzChoice(const std::uint8_t* data, std::size_t size)
{
    std::vector<StreamSummary> streams;
    for (std::size_t i = 0; i + 1 < size && streams.size() < 16; i += 2) {
        StreamSummary s;
        s.index = int(streams.size());
        s.type = AVMediaType(int(data[i] % 6) - 1);
        s.codec = data[i + 1] & 1 ? "flac" : "";
        streams.push_back(s);
    }
    const int best = size > 0 ? int(data[0] % 20) - 2 : -1;
    const std::optional<int> track = size > 1 && data[1] & 0x80 ? std::optional<int>(data[1] & 0x1F) : std::nullopt;
    const StreamChoice choice = ChooseStream(streams, best, track);
    if (choice.error.empty()) {
        Check(choice.index >= 0 && choice.index < int(streams.size()), "a chosen stream that does not exist");
        Check(streams[std::size_t(choice.index)].type == AVMEDIA_TYPE_AUDIO, "a chosen stream that is not audio");
    } else {
        Check(choice.index < 0, "an error and a stream");
    }

    // A custom order read from the bytes: a mask only when its positions rise.
    std::vector<AVChannelCustom> map(std::min<std::size_t>(size, 12));
    for (std::size_t i = 0; i < map.size(); ++i)
        map[i].id = AVChannel(data[i] % 70);
    AVChannelLayout layout{};
    layout.order = AV_CHANNEL_ORDER_CUSTOM;
    layout.nb_channels = int(map.size());
    layout.u.map = map.data();
    const std::uint64_t mask = MaskOfLayout(layout);
    Check(mask == 0 || __builtin_popcountll(mask) == layout.nb_channels, "a mask of another channel count");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    FuzzChoice(data + 1, size - 1);

    // The rest as a file, read by its descriptor's path as the encoder reads a named file.
    static const int file = memfd_create("input", MFD_CLOEXEC);
    Check(file >= 0, "no memory file");
    Check(ftruncate(file, 0) == 0, "cannot reset");
    Check(pwrite(file, data + 1, size - 1, 0) == ssize_t(size - 1), "cannot write the input");
    const std::optional<int> track = data[0] < 0x80 ? std::nullopt : std::optional<int>(data[0] & 0x7);
    MediaDecoder decoder("/proc/self/fd/" + std::to_string(file), track);
    if (!decoder.Error().empty())
        return 0;
    const InputFormat before = decoder.Format();
    Check(before.channels > 0 && before.sampleRate > 0, "an open stream without channels or rate");
    std::int64_t bytes = 0;
    std::vector<std::uint8_t> room;
    const MediaDecoder::SampleSink count{[&](std::int64_t most) {
                                             const int frame = decoder.Format().blockAlign;
                                             Check(most > 0 && frame > 0, "room asked for nothing");
                                             room.resize(std::size_t(std::min<std::int64_t>(most, 4096) * frame));
                                             return std::span<std::uint8_t>(room);
                                         },
                                         [&](std::int64_t samples) {
                                             Check(samples * decoder.Format().blockAlign <= std::int64_t(room.size()),
                                                   "more samples committed than there was room for");
                                             bytes += samples * decoder.Format().blockAlign;
                                         }};
    if (decoder.DecodeTo(count, [](double share) { Check(share >= 0 && share <= 1, "progress outside 0..1"); }, 1)) {
        const InputFormat& f = decoder.Format();
        Check(f.samples > 0 && f.blockAlign == f.channels * f.bytesPerSample, "decoded samples that do not add up");
        Check(bytes == f.samples * f.blockAlign, "the samples handed on hold another length");
    } else {
        Check(!decoder.Error().empty(), "a failed decode without a reason");
    }
    return 0;
}
