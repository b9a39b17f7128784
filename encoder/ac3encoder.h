#pragma once
// One libavcodec AC-3 encoder context, opened with the settings of an encode.

#include "ac3settings.h"
#include "avhandles.h"

#include <functional>
#include <string>

class Ac3Encoder {
public:
    explicit Ac3Encoder(const Ac3Settings& settings);
    const std::string& Error() const { return error_; }

    // Encodes one full frame; `sink` receives the packet it yields.
    using PacketSink = std::function<bool(const AVPacket&)>;
    bool Encode(AVFrame* frame, const PacketSink& sink);

private:
    AvPtr<AVCodecContext> context_;
    AvPtr<AVPacket> packet_;
    std::string error_;
};
