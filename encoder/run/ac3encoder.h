#pragma once
// The AC-3 encoder of an encode: our own A/52 core, fed libavutil frames.

#include "a52/a52encoder.h"
#include "ffmpeg/avhandles.h"
#include "run/ac3settings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

class Ac3Encoder {
public:
    explicit Ac3Encoder(const Ac3Settings& settings);
    const std::string& Error() const { return error_; }

    // Encodes one full frame (its pts counts samples from the start); `sink`
    // receives the sync frame it yields.
    using PacketSink = std::function<bool(std::span<const std::uint8_t>)>;
    bool Encode(AVFrame* frame, const PacketSink& sink);
    // Takes a frame before a run's first one without output (see PrimingFrames).
    bool Prime(AVFrame* frame);
    // Frames a run that starts at frame F must feed to Prime() from F - this on.
    static int PrimingFrames(const Ac3Settings& settings);
    // Frames do not all have the same size: offsets are known only once written.
    static bool VariableFrameSize(const Ac3Settings& settings);

    // Bytes of the output before frame `frame`.
    static std::int64_t StreamOffset(const Ac3Settings& settings, std::int64_t frame);

    // A frame of silence in the layout and rate the settings encode, numbered `index`.
    static AvPtr<AVFrame> SilentFrame(const Ac3Settings& settings, std::int64_t index);

private:
    std::unique_ptr<a52::Encoder> core_;
    std::array<int, a52::kMaxChannels> order_{};   // the frame's channel of each A/52 channel
    std::string error_;
};
