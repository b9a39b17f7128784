#include "encodefile.h"

#include "ac3encoder.h"
#include "ac3settings.h"
#include "channellayout.h"
#include "inputloudness.h"
#include "outputfile.h"
#include "pcmsource.h"
#include "progress.h"
#include "ratecheck.h"
#include "samplerate.h"
#include "segmentencoder.h"
#include "wavextent.h"
#include "input/inputkind.h"
#include "input/mediadecoder.h"
#include "input/temporarysamples.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

// The share of the progress lines a decoded input's decoding takes.
constexpr double kDecodeProgressShare = 0.3;

void Warn(const std::string& text) { std::fprintf(stderr, "warning: %s\n", text.c_str()); }

int Fail(int code, const std::string& text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "error: %s\n", text.c_str());
    return code;
}

std::string ChannelNames(std::uint64_t mask)
{
    std::string names;
    for (int bit = 0; bit < 64; ++bit) {
        if (!(mask >> bit & 1))
            continue;
        char name[32] = {};
        av_channel_name(name, sizeof name, AVChannel(bit));
        names += (names.empty() ? "" : "|") + std::string(name);
    }
    return names;
}

std::string FilterChain(const EncoderOptions& o, const ChannelChoice& channels, double bandwidthHz)
{
    std::vector<std::string> parts;
    if (o.dcFilter)
        parts.push_back("highpass=f=3");
    if (o.bandwidthFilter && bandwidthHz > 0)
        parts.push_back("lowpass=f=" + std::to_string(bandwidthHz) + ":c=" +
                        ChannelNames(channels.mask & ~AV_CH_LOW_FREQUENCY));
    if (o.lfeFilter && channels.lfe)
        parts.push_back("lowpass=f=120:c=LFE");
    std::string chain;
    for (const std::string& part : parts)
        chain += (chain.empty() ? "" : ",") + part;
    return chain;
}

} // namespace

int EncodeFile(const EncoderOptions& o, OutputFile& output)
{
    const auto started = std::chrono::steady_clock::now();
    for (const std::string& warning : SwitchWarnings(o))
        Warn(warning);

    InputFormat in;
    WavExtent extent;
    std::optional<MediaDecoder> media; // an input that is not WAV, decoded before the encode
    if (ReadAsWav(o.input)) {
        const WavExtentResult found = FindWavExtent(o.input, o.readToEof);
        if (!found.error.empty())
            return Fail(kExitInput, o.input + ": " + found.error);
        const InputFormatResult format = ParseWavFormat(found.fmt, found.bigEndian, found.extent);
        if (!format.error.empty())
            return Fail(kExitInput, o.input + ": " + format.error);
        in = format.format;
        extent = found.extent;
        if (in.samples == 0)
            return Fail(kExitInput, o.input + ": the WAV file holds no audio samples");
        if (found.extent.cutShort) {
            const double promised = double(found.extent.declaredSize / std::uint64_t(in.blockAlign)) / in.sampleRate;
            char text[200];
            std::snprintf(text, sizeof text,
                          "the file ends before its data chunk does: encoding the %.3f s there of the %.3f s it declares",
                          double(in.samples) / in.sampleRate, promised);
            Warn(o.input + ": " + text);
        }
        if (found.extent.lengthUnknown && found.extent.audioEnd > found.extent.dataOffset) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "the header gives no length (a recording still being written?): encoding the %.3f s "
                          "the file holds now",
                          double(in.samples) / in.sampleRate);
            Warn(o.input + ": " + text);
        }
    } else {
        media.emplace(o.input, o.track);
        if (!media->Error().empty())
            return Fail(kExitInput, o.input + ": " + media->Error());
        in = media->Format();
    }
    std::size_t inputWarnings = 0;
    const auto warnAboutInput = [&] {
        for (; media && inputWarnings < media->Warnings().size(); ++inputWarnings)
            Warn(o.input + ": " + media->Warnings()[inputWarnings]);
    };
    warnAboutInput();

    const ChannelChoice channels = ChooseChannels(in.channels, in.mask, o.audioCodingMode, o.lfe,
                                                  MixLevelsFor(o.centerMix, o.surroundMix), !media);
    if (!channels.error.empty())
        return Fail(channels.inputProblem ? kExitInput : kExitBadCommandLine, o.input + ": " + channels.error);
    if (!channels.remixNote.empty())
        Warn(o.input + ": " + channels.remixNote);

    const int rate = OutputSampleRate(in.sampleRate, o.outputRate);
    if (rate != in.sampleRate && o.outputRate == 0)
        Warn(o.input + ": " + std::to_string(in.sampleRate) + " Hz is not an AC-3 sample rate: resampling to " +
             std::to_string(rate) + " Hz");
    Ac3Settings settings = MakeAc3Settings(o, channels, rate);
    for (const std::string& warning : settings.warnings)
        Warn(warning);

    {
        Ac3Encoder check(settings);
        if (!check.Error().empty())
            return Fail(kExitEncoder, o.output + ": " + check.Error());
    }
    // The dearest arrangement and switches need up to 28 kbit/s a channel (2/0 at full
    // bandwidth with every switch): from 32 on, all fits.
    const int channelCount = FullBandwidthChannels(channels.acmod) + (channels.lfe ? 1 : 0);
    if (!o.vbrQuality && o.bitRateKbps < 32 * channelCount) {
        const std::optional<int> lowest = LowestFittingBitRate(o, channels, rate);
        if (lowest != o.bitRateKbps) {
            const std::string arrangement = ArrangementName(channels.acmod, channels.lfe);
            return Fail(kExitBadCommandLine,
                        lowest ? "-b " + std::to_string(o.bitRateKbps) + " is too low for " + arrangement +
                                     " with these switches: the lowest bit rate it can use is " +
                                     std::to_string(*lowest) + " kbit/s"
                               : "no bit rate is high enough for " + arrangement + " with these switches");
        }
    }
    // The output is claimed before the input is read through: a missing folder or a name
    // taken fails at once, not after the whole decode.
    std::string error;
    if (!output.Create(o.output, error))
        return Fail(kExitOutput, error);

    const double bandwidthHz = o.bandwidthFilter ? a52::NominalEndBin(settings.core) * double(rate) / 512.0 : 0.0;

    SourceConfig source{o.input,   extent, in, channels.mask, channels.remix,
                        rate,      FilterChain(o, channels, bandwidthHz)};
    ProgressPrinter progress;
    // Decoding takes the first part of the progress, encoding the rest. It comes first: the
    // loudness is measured on the decoded samples.
    const double decodeShare = media ? kDecodeProgressShare : 0.0;
    TemporarySamples decoded;
    if (media) {
        if (!decoded.Error().empty())
            return Fail(kExitOutput, decoded.Error());
        const bool ok = media->DecodeTo(
            decoded.Descriptor(),
            [&](double share) { progress.Show(std::int64_t(share * decodeShare * 1000), 1000); }, o.threads);
        warnAboutInput();
        if (!ok)
            return Fail(media->WriteFailed()    ? kExitOutput
                        : media->CutWhileRead() ? kExitEncoder // as a WAV cut while it is read
                                                : kExitInput,
                        o.input + ": " + media->Error());
        in = media->Format();
        source.input = in;
        source.path = decoded.Path();
        source.extent.audioEnd = in.samples * in.blockAlign;
        source.extent.declaredSize = std::uint64_t(source.extent.audioEnd);
        source.extent.fileSize = source.extent.audioEnd;
    }

    if (o.dialnormAuto) {
        const InputLoudness loudness = MeasureInputLoudness(source, channels.acmod == 0);
        if (!loudness.error.empty())
            return Fail(kExitInput, o.input + ": " + loudness.error);
        for (const std::string& warning : LoudnessWarnings(loudness))
            Warn(o.input + ": " + warning);
        std::printf("loudness: %s\n", LoudnessLine(loudness).c_str());
        SetMeasuredDialnorm(loudness, settings.core.bsi);
    }

    int threads = o.threads > 0 ? o.threads : int(std::max(1u, std::thread::hardware_concurrency()));
    if (threads > 1 && (rate != in.sampleRate || !source.filters.empty())) {
        if (o.threads > 1)
            Warn("filters and resampling carry state from frame to frame: encoding on one thread");
        threads = 1;
    }

    const std::int64_t frames = FrameCount(source);
    SegmentJob job{source, settings, int(settings.bitRate / 1000), threads, output.Descriptor()};
    std::atomic<std::int64_t> done{0};
    const auto showEncoded = [&](std::int64_t done) {
        progress.Show(std::int64_t(decodeShare * double(frames) + (1.0 - decodeShare) * double(done)), frames);
    };
    showEncoded(0);
    SegmentOutcome outcome;
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto result = std::async(std::launch::async, [&] { return EncodeInSegments(job, done); });
        while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            showEncoded(done.load());
        outcome = result.get();
        if (!outcome.runsDisagreed || job.threads == 1)
            break;
        // The runs did not line up: start again on one thread.
        done = 0;
        job.threads = 1;
        if (ftruncate(job.fd, 0) != 0)
            return Fail(kExitOutput, o.output + ": cannot rewrite the output");
    }
    if (!outcome.ok) {
        const bool writeError = outcome.error.rfind("cannot write", 0) == 0;
        return Fail(writeError ? kExitOutput : kExitEncoder,
                    o.output + ": " + (outcome.error.empty() ? "encoding failed" : outcome.error));
    }
    if (ftruncate(job.fd, outcome.bytes) != 0)
        return Fail(kExitOutput, o.output + ": cannot finish the output");
    if (!output.Publish(error))
        return Fail(kExitOutput, error);

    progress.Complete();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double audio = double(in.samples) / in.sampleRate;
    std::string meanRate;
    if (Ac3Encoder::VariableFrameSize(settings) && done.load() > 0) {
        const double kbps = 8.0 * double(outcome.bytes) * rate / (double(done.load()) * kFrameSamples) / 1000.0;
        char text[64];
        std::snprintf(text, sizeof text, ", mean bit rate %.1f kbit/s", kbps);
        meanRate = text;
    }
    std::printf("done: %lld frames, %.3f s of audio in %.3f s (%.1fx realtime) on %d thread%s%s\n",
                static_cast<long long>(done.load()), audio, seconds, seconds > 0 ? audio / seconds : 0.0,
                outcome.runs, outcome.runs == 1 ? "" : "s", meanRate.c_str());
    std::fflush(stdout);
    return kExitOk;
}
