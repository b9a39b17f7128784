#include "encodefile.h"

#include "ac3encoder.h"
#include "ac3settings.h"
#include "channellayout.h"
#include "dialnormpatch.h"
#include "inputloudness.h"
#include "outputfile.h"
#include "pcmsource.h"
#include "progress.h"
#include "ratecheck.h"
#include "samplerate.h"
#include "streamencoder.h"
#include "wavextent.h"
#include "input/inputkind.h"
#include "input/mediadecoder.h"
#include "input/inputfeed.h"
#include "input/samplestream.h"
#include "output/filmmuxer.h"
#include "output/tracktitle.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

// How often the progress is looked at: often enough that a run of a second shows its lines
// as it goes.
constexpr std::chrono::milliseconds kProgressPoll{25};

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

// The share of the run the copy of a film takes, for the progress: here a film is
// copied at about 230 MB/s and its audio encoded at about 330 times its length.
double CopyShare(const FilmMuxResult& checked)
{
    if (checked.bytes <= 0 || checked.seconds <= 0)
        return 0.0;
    const double copy = double(checked.bytes) / 230e6;
    const double encode = checked.seconds / 330.0;
    return copy / (copy + encode);
}

} // namespace

int EncodeFile(const EncoderOptions& o, OutputFile& output)
{
    const auto started = std::chrono::steady_clock::now();
    for (const std::string& warning : SwitchWarnings(o))
        Warn(warning);

    InputFormat in;
    WavExtent extent;
    std::optional<MediaDecoder> media; // an input that is not WAV, decoded as it is encoded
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
    // A film output: the film the AC-3 goes into (none for an input that holds its audio
    // alone), checked before anything is written.
    const bool filmOutput = IsFilmOutput(o.output);
    FilmMux film;
    double copyShare = 0.0;
    if (filmOutput) {
        film = {media && HoldsMoreThanItsAudio(o.input) ? o.input : "", media ? media->StreamIndex() : -1,
                o.keepSource, "", "", o.output};
        const FilmMuxResult checked = CheckFilmMux(film);
        if (!checked.ok())
            return Fail(checked.failure == FilmMuxFailure::Input ? kExitInput : kExitOutput, checked.error);
        copyShare = CopyShare(checked);
    }
    // The output is claimed before the input is read through: a missing folder or a name
    // taken fails at once, not after the whole decode.
    std::string error;
    if (!output.Create(o.output, error))
        return Fail(kExitOutput, error);
    // A film's AC-3 goes first into an unnamed file on the output's disk.
    ScratchFile scratch;
    if (filmOutput && (scratch = output.CreateScratch(error)).Descriptor() < 0)
        return Fail(kExitOutput, error);
    const int ac3Fd = filmOutput ? scratch.Descriptor() : output.Descriptor();

    const double bandwidthHz = o.bandwidthFilter ? a52::NominalEndBin(settings.core) * double(rate) / 512.0 : 0.0;

    SourceConfig source{o.input,   extent, in, channels.mask, channels.remix,
                        rate,      FilterChain(o, channels, bandwidthHz)};
    int threads = o.threads > 0 ? o.threads : int(std::max(1u, std::thread::hardware_concurrency()));
    if (threads > 1 && (rate != in.sampleRate || !source.filters.empty())) {
        if (o.threads > 1)
            Warn("filters and resampling carry state from frame to frame: encoding on one thread");
        threads = 1;
    }

    ProgressPrinter progress;
    progress.Within(0.0, 1.0 - copyShare);
    // Each pass over a decoded input streams it again: a decoder reads a file
    // once, so a pass after the first opens it afresh.
    int passes = 0;
    const auto startFeed = [&](SampleStream& stream) {
        if (passes++ > 0) {
            media.emplace(o.input, o.track);
            inputWarnings = media->Warnings().size(); // told once already
        }
        return std::make_unique<InputFeed>(stream, *media, kExitInput, o.threads);
    };
    const auto inputFailure = [&](const SampleStream& stream) {
        warnAboutInput();
        // A file cut while it is decoded fails as a WAV cut while it is read does.
        const bool cut = media && media->CutWhileRead();
        return Fail(cut ? kExitEncoder : stream.ExitCode(), o.input + ": " + stream.Error());
    };
    // -dnorm auto measures beside the encode and sets the level in the finished frames;
    // gain words depend on it too, so with them it is a pass of its own before.
    const bool drcWords = settings.core.drcProfile >= 0 && settings.core.drcProfile < int(a52::DrcProfile::None);
    const bool measureBeside = o.dialnormAuto && !drcWords;
    // The loudness pass, when there is one, takes the first half of the progress.
    const double measureShare = o.dialnormAuto && !measureBeside && media ? 0.5 : 0.0;
    const auto reportLoudness = [&](const InputLoudness& loudness) {
        for (const std::string& warning : LoudnessWarnings(loudness))
            Warn(o.input + ": " + warning);
        std::printf("loudness: %s\n", LoudnessLine(loudness).c_str());
        SetMeasuredDialnorm(loudness, settings.core.bsi);
    };

    if (o.dialnormAuto && !measureBeside) {
        const SegmentPlan whole = PlanSegments(settings, SegmentFrames(0, 1, true, 0));
        SampleStream stream(1, WindowSamples(whole, 1), whole);
        std::unique_ptr<InputFeed> feed;
        SourceConfig measured = source;
        if (media) {
            feed = startFeed(stream);
            const std::optional<InputFormat> format = stream.WaitForFormat();
            if (!format) {
                feed->Wait();
                return inputFailure(stream);
            }
            stream.TakeSegment(0);
            measured.input = *format;
            measured.stream = &stream;
        }
        auto measuring = std::async(std::launch::async, [&] { return MeasureInputLoudness(measured, channels.acmod == 0); });
        while (measuring.wait_for(kProgressPoll) != std::future_status::ready)
            if (feed)
                progress.Show(std::int64_t(feed->Share() * measureShare * 1000), 1000);
        InputLoudness loudness = measuring.get();
        if (feed) {
            stream.Leave(0);
            feed->Wait();
            if (stream.ExitCode() != 0)
                return inputFailure(stream);
        }
        if (!loudness.error.empty())
            return Fail(kExitInput, o.input + ": " + loudness.error);
        reportLoudness(loudness);
    }

    const bool oneSegment = rate != in.sampleRate || !source.filters.empty();
    // Known for a WAV; a decoded input's length is known only at its end.
    const std::int64_t estimatedFrames = media ? 0 : FrameCount(source);
    std::atomic<std::int64_t> done{0};
    StreamOutcome outcome;
    InputLoudness loudness;
    for (int attempt = 0; attempt < 2; ++attempt) {
        StreamJob job{source, settings, threads, SegmentFrames(estimatedFrames, threads, oneSegment, Ac3Encoder::PrimingFrames(settings)), ac3Fd};
        const SegmentPlan plan = PlanSegments(settings, job.segmentFrames);
        // The loudness is read as one more reader of the stream, the last.
        SampleStream stream(threads + 1, WindowSamples(plan, threads), plan);
        if (measureBeside)
            stream.ReadWhole(threads);
        std::unique_ptr<InputFeed> feed;
        if (media) {
            feed = startFeed(stream);
            const std::optional<InputFormat> format = stream.WaitForFormat();
            if (!format) {
                feed->Wait();
                return inputFailure(stream);
            }
            job.source.input = *format;
            job.source.stream = &stream;
        } else {
            stream.ReadElsewhere(in.samples);
        }
        done = 0;
        // A decoded input: the share of it read, held back by what is still to encode of
        // what was read. A WAV: the frames encoded.
        const double rateRatio = double(rate) / in.sampleRate;
        const auto show = [&] {
            if (!feed)
                return progress.Show(std::int64_t(measureShare * 1000 + (1.0 - measureShare) * 1000 * double(done.load()) /
                                                                            double(estimatedFrames)), 1000);
            const double produced = double(stream.Produced()) * rateRatio;
            const double encoded = produced > 0 ? std::min(1.0, double(done.load() * kFrameSamples) / produced) : 0.0;
            progress.Show(std::int64_t((measureShare + (1.0 - measureShare) * feed->Share() * encoded) * 1000), 1000);
        };
        show();
        std::future<InputLoudness> measuring;
        if (measureBeside)
            measuring = std::async(std::launch::async, [&] {
                SourceConfig measured = job.source;
                measured.reader = threads;
                InputLoudness measuredLoudness = MeasureInputLoudness(measured, channels.acmod == 0);
                stream.Leave(threads);
                return measuredLoudness;
            });
        auto result = std::async(std::launch::async, [&] { return EncodeStream(job, stream, done); });
        while (result.wait_for(kProgressPoll) != std::future_status::ready)
            show();
        outcome = result.get();
        if (measuring.valid()) {
            if (!outcome.ok)
                stream.Cancel();
            loudness = measuring.get();
        }
        if (feed) {
            feed->Wait();
            if (stream.ExitCode() != 0)
                return inputFailure(stream);
            in = media->Format();
        }
        if (!outcome.runsDisagreed || threads == 1)
            break;
        // The segments did not line up: start again on one thread.
        threads = 1;
        if (ftruncate(ac3Fd, 0) != 0)
            return Fail(kExitOutput, o.output + ": cannot rewrite the output");
    }
    warnAboutInput();
    if (!outcome.ok) {
        const bool writeError = outcome.error.rfind("cannot write", 0) == 0;
        return Fail(writeError ? kExitOutput : kExitEncoder,
                    o.output + ": " + (outcome.error.empty() ? "encoding failed" : outcome.error));
    }
    if (measureBeside) {
        if (!loudness.error.empty())
            return Fail(kExitInput, o.input + ": " + loudness.error);
        const int dialnorm = settings.core.bsi.dialnorm, dialnorm2 = settings.core.bsi.dialnorm2;
        reportLoudness(loudness);
        const a52::Bsi& measured = settings.core.bsi;
        if ((measured.dialnorm != dialnorm || measured.dialnorm2 != dialnorm2) &&
            !SetStreamDialnorm(ac3Fd, outcome.bytes, measured.dialnorm, measured.dialnorm2, error))
            return Fail(error.rfind("cannot write", 0) == 0 ? kExitOutput : kExitEncoder, o.output + ": " + error);
    }
    if (ftruncate(ac3Fd, outcome.bytes) != 0)
        return Fail(kExitOutput, o.output + ": cannot finish the output");
    if (filmOutput) {
        film.ac3 = scratch.Path();
        film.title = Ac3TrackTitle(channels.acmod, channels.lfe, o.vbrQuality ? 0 : int(settings.bitRate / 1000));
        progress.Within(1.0 - copyShare, 1.0);
        film.progress = [&](double share) { progress.Show(std::int64_t(share * 1000), 1000); };
        const FilmMuxResult muxed = MuxFilm(film, output);
        if (!muxed.ok())
            return Fail(muxed.failure == FilmMuxFailure::Input ? kExitInput : kExitOutput, muxed.error);
    } else if (!output.Publish(error)) {
        return Fail(kExitOutput, error);
    }

    progress.Complete();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double audio = double(in.samples) / in.sampleRate;
    std::string meanRate;
    if (Ac3Encoder::VariableFrameSize(settings) && outcome.frames > 0) {
        const double kbps = 8.0 * double(outcome.bytes) * rate / (double(outcome.frames) * kFrameSamples) / 1000.0;
        char text[64];
        std::snprintf(text, sizeof text, ", mean bit rate %.1f kbit/s", kbps);
        meanRate = text;
    }
    std::printf("done: %lld frames, %.3f s of audio in %.3f s (%.1fx realtime) on %d thread%s%s\n",
                static_cast<long long>(outcome.frames), audio, seconds, seconds > 0 ? audio / seconds : 0.0,
                outcome.runs, outcome.runs == 1 ? "" : "s", meanRate.c_str());
    std::fflush(stdout);
    return kExitOk;
}
