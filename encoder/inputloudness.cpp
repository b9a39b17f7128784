#include "inputloudness.h"

#include "samplestream.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <memory>
#include <optional>

namespace {

std::vector<int> SpeakerBits(std::uint64_t mask)
{
    std::vector<int> bits;
    for (int bit = 0; bit < 64; ++bit)
        if (mask >> bit & 1)
            bits.push_back(bit);
    return bits;
}

} // namespace

InputLoudness MeasureInputLoudness(const SourceConfig& source, bool dualMono)
{
    InputLoudness result;
    const std::vector<int> bits = SpeakerBits(source.channelMask);
    std::vector<std::unique_ptr<LoudnessMeter>> meters;
    if (dualMono) {
        // Each channel of 1+1 is a programme of its own, heard alone.
        for (std::size_t c = 0; c < bits.size(); ++c)
            meters.push_back(std::make_unique<LoudnessMeter>(std::vector<int>{2}, source.outputRate));
    } else {
        meters.push_back(std::make_unique<LoudnessMeter>(bits, source.outputRate));
    }

    // The frames run on past the input by the encoder's tail: only real samples count.
    // A stream's length is known once it ends, which it has before the tail comes.
    const auto realSamples = [&]() -> std::optional<std::int64_t> {
        std::int64_t samples = source.input.samples;
        if (source.stream && !source.stream->Ended())
            return std::nullopt;
        if (source.stream)
            samples = source.stream->Produced();
        if (source.outputRate != source.input.sampleRate)
            samples = av_rescale_rnd(samples, source.outputRate, source.input.sampleRate, AV_ROUND_UP);
        return samples;
    };
    PcmSource pcm(source, 0);
    AvPtr<AVFrame> frame(av_frame_alloc());
    std::optional<std::int64_t> real;
    for (std::int64_t counted = 0; pcm.Next(frame.get()); ) {
        auto count = std::size_t(frame->nb_samples);
        if (!real)
            real = realSamples();
        if (real) {
            if (*real <= counted)
                break;
            count = std::size_t(std::min<std::int64_t>(*real - counted, frame->nb_samples));
        }
        const auto planes = reinterpret_cast<const float* const*>(frame->extended_data);
        if (dualMono)
            for (std::size_t c = 0; c < meters.size(); ++c)
                meters[c]->Add(planes + c, count);
        else
            meters[0]->Add(planes, count);
        counted += std::int64_t(count);
    }
    if (!pcm.Error().empty()) {
        result.error = pcm.Error();
        return result;
    }
    for (const auto& meter : meters)
        result.programmes.push_back(meter->Reading());
    return result;
}

std::string LoudnessLine(const InputLoudness& loudness)
{
    std::string line;
    for (std::size_t i = 0; i < loudness.programmes.size(); ++i)
        line += (i == 0 ? "" : "; second channel ") + DescribeLoudness(loudness.programmes[i].lkfs);
    return line;
}

std::vector<std::string> LoudnessWarnings(const InputLoudness& loudness)
{
    std::vector<std::string> warnings;
    const auto& p = loudness.programmes;
    const bool dual = p.size() > 1;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const std::string who = dual ? (i == 0 ? "the first channel" : "the second channel") : "the file";
        if (p[i].silent)
            warnings.push_back(who + " is silent: its loudness cannot be measured, dialogue level 31");
    }
    if (!p.empty() && p[0].shortInput)
        warnings.push_back("the file is shorter than 400 ms, one loudness block: measured over what there is");
    return warnings;
}

void SetMeasuredDialnorm(const InputLoudness& loudness, a52::Bsi& bsi)
{
    if (loudness.programmes.empty())
        return;
    bsi.dialnorm = DialnormForLoudness(loudness.programmes.front().lkfs);
    bsi.dialnorm2 = DialnormForLoudness(loudness.programmes.back().lkfs);
}
