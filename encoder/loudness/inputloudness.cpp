#include "loudness/inputloudness.h"

#include "input/samplestream.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <thread>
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

// The input is measured in stretches of about 30 s, each by meters of its own whose
// filters start a second early, on the samples before it (they forget what came
// before within milliseconds); the stretches' chunks, joined in order, give the
// reading. A WAV file's stretches are measured on every core: one reader was slower
// than the encode beside it (on ten minutes of 5.1, -dnorm auto took 1.3-1.9 times
// the wall time of the run without). A stream is read once, in order, into the same
// stretches, so that it reads as the same samples in a WAV do, on any number of threads.
constexpr double kStretchSeconds = 30;
constexpr double kPrimingSeconds = 1;

struct Plan {
    std::int64_t stretch = 0;     // samples, whole frames and whole 100 ms chunks
    std::int64_t priming = 0;     // samples, whole frames
};

using Meters = std::vector<std::unique_ptr<LoudnessMeter>>;

Meters MakeMeters(const SourceConfig& source, bool dualMono)
{
    const std::vector<int> bits = SpeakerBits(source.channelMask);
    Meters meters;
    if (dualMono) {
        // Each channel of 1+1 is a programme of its own, heard alone.
        for (std::size_t c = 0; c < bits.size(); ++c)
            meters.push_back(std::make_unique<LoudnessMeter>(std::vector<int>{2}, source.outputRate));
    } else {
        meters.push_back(std::make_unique<LoudnessMeter>(bits, source.outputRate));
    }
    return meters;
}

Plan PlanStretches(const SourceConfig& source)
{
    const std::int64_t chunk = MakeMeters(source, false).front()->SamplesPerChunk();
    const std::int64_t unit = std::lcm<std::int64_t>(kFrameSamples, chunk);
    Plan plan;
    plan.stretch = std::max<std::int64_t>(1, std::llround(kStretchSeconds * source.outputRate / double(unit))) * unit;
    plan.priming = std::int64_t(std::ceil(kPrimingSeconds * source.outputRate / kFrameSamples)) * kFrameSamples;
    return plan;
}

struct Measured {
    std::vector<Meters> stretches;  // from the first asked for on, in order
    std::string error;
};

// Stretches `first` to `last` (exclusive; to the input's end when unknown).
Measured MeasureStretches(const SourceConfig& source, bool dualMono, const Plan& plan, std::int64_t first,
                          std::optional<std::int64_t> last)
{
    Measured measured;
    auto& stretches = measured.stretches;
    const auto stretch = [&](std::int64_t k) -> Meters& {
        while (std::int64_t(stretches.size()) <= k - first)
            stretches.push_back(MakeMeters(source, dualMono));
        return stretches[std::size_t(k - first)];
    };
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
    const std::int64_t primeFrom = std::max<std::int64_t>(0, first * plan.stretch - plan.priming);
    PcmSource pcm(source, primeFrom / kFrameSamples);
    AvPtr<AVFrame> frame(av_frame_alloc());
    std::optional<std::int64_t> real;
    for (std::int64_t at = primeFrom; pcm.Next(frame.get()); at += frame->nb_samples) {
        if (!real)
            real = realSamples();
        if ((real && *real <= at) || (last && at >= *last * plan.stretch))
            break;
        const auto planes = reinterpret_cast<const float* const*>(frame->extended_data);
        const std::int64_t k = at / plan.stretch;
        const std::int64_t next = k + 1;
        // The next stretch's filters start before it.
        if (at >= next * plan.stretch - plan.priming && (!last || next < *last)) {
            Meters& meters = stretch(next);
            for (std::size_t c = 0; c < meters.size(); ++c)
                meters[c]->Prime(dualMono ? planes + c : planes, std::size_t(frame->nb_samples));
        }
        if (k < first)
            continue;
        const auto count = std::size_t(real ? std::min<std::int64_t>(*real - at, frame->nb_samples) : frame->nb_samples);
        Meters& meters = stretch(k);
        for (std::size_t c = 0; c < meters.size(); ++c)
            meters[c]->Add(dualMono ? planes + c : planes, count);
    }
    measured.error = pcm.Error();
    return measured;
}

} // namespace

InputLoudness MeasureInputLoudness(const SourceConfig& source, bool dualMono)
{
    InputLoudness result;
    const Plan plan = PlanStretches(source);
    std::vector<Measured> parts;
    // A WAV file can be read from anywhere; resampling and filters carry their state
    // from the input's start, and a stream comes in order: one reader for those.
    const bool anywhere = !source.stream && source.outputRate == source.input.sampleRate && source.filters.empty();
    const std::int64_t count = anywhere ? (source.input.samples + plan.stretch - 1) / plan.stretch : 1;
    if (count <= 1) {
        parts.push_back(MeasureStretches(source, dualMono, plan, 0, std::nullopt));
    } else {
        parts.resize(std::size_t(count));
        std::atomic<std::int64_t> next{0};
        const auto work = [&] {
            for (std::int64_t i; (i = next++) < count;)
                parts[std::size_t(i)] = MeasureStretches(source, dualMono, plan, i, i + 1);
        };
        std::vector<std::thread> threads;
        const auto cores = std::int64_t(std::max(1u, std::thread::hardware_concurrency()));
        for (std::int64_t t = 0; t < std::min(cores, count); ++t)
            threads.emplace_back(work);
        for (std::thread& thread : threads)
            thread.join();
    }
    Meters whole;
    for (Measured& part : parts) {
        if (!part.error.empty()) {
            result.error = part.error;
            return result;
        }
        for (Meters& meters : part.stretches) {
            if (whole.empty())
                whole = std::move(meters);
            else
                for (std::size_t c = 0; c < whole.size(); ++c)
                    whole[c]->Append(*meters[c]);
        }
    }
    if (whole.empty())
        whole = MakeMeters(source, dualMono);
    for (const auto& meter : whole)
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
