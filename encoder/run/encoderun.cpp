#include "run/encoderun.h"

#include "input/samplestream.h"
#include "output/tracktitle.h"
#include "run/ac3encoder.h"
#include "run/dialnormpatch.h"
#include "run/filterchain.h"
#include "run/ratecheck.h"
#include "run/samplerate.h"

#include <algorithm>
#include <cstdio>
#include <future>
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

int FailWriting(const std::string& path, const std::string& error)
{
    return Fail(error.rfind("cannot write", 0) == 0 ? kExitOutput : kExitEncoder, path + ": " + error);
}

int FailMux(const FilmMuxResult& result)
{
    return Fail(result.failure == FilmMuxFailure::Input ? kExitInput : kExitOutput, result.error);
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

// The lowest rate is looked for only below 32 kbit/s a channel: the dearest arrangement
// and switches need up to 28 (2/0 at full bandwidth with every switch), so from 32 on,
// all fits.
std::optional<std::string> RateTooLow(const EncoderOptions& o, const ChannelChoice& channels, int rate)
{
    const int channelCount = FullBandwidthChannels(channels.acmod) + (channels.lfe ? 1 : 0);
    if (o.vbrQuality || o.bitRateKbps >= 32 * channelCount)
        return std::nullopt;
    const std::optional<int> lowest = LowestFittingBitRate(o, channels, rate);
    if (lowest == o.bitRateKbps)
        return std::nullopt;
    const std::string arrangement = ArrangementName(channels.acmod, channels.lfe);
    return lowest ? "-b " + std::to_string(o.bitRateKbps) + " is too low for " + arrangement +
                        " with these switches: the lowest bit rate it can use is " + std::to_string(*lowest) +
                        " kbit/s"
                  : "no bit rate is high enough for " + arrangement + " with these switches";
}

} // namespace

EncodeRun::EncodeRun(const EncoderOptions& options, OutputFile& output)
    : o_(options), output_(output), started_(std::chrono::steady_clock::now())
{
}

int EncodeRun::OpenInput()
{
    for (const std::string& warning : SwitchWarnings(o_))
        Warn(warning);
    ::OpenInput(o_.input, o_.readToEof, o_.track, input_);
    if (!input_.error.empty())
        return Fail(kExitInput, o_.input + ": " + input_.error);
    for (const std::string& warning : input_.warnings)
        Warn(o_.input + ": " + warning);
    WarnAboutInput();
    return kExitOk;
}

int EncodeRun::ChooseSettings()
{
    const InputFormat& in = input_.format;
    const bool wav = !input_.media;
    channels_ = ChooseChannels(in.channels, in.mask, o_.audioCodingMode, o_.lfe,
                               MixLevelsFor(o_.centerMix, o_.surroundMix), wav);
    if (!channels_.error.empty())
        return Fail(channels_.inputProblem ? kExitInput : kExitBadCommandLine, o_.input + ": " + channels_.error);
    if (!channels_.remixNote.empty())
        Warn(o_.input + ": " + channels_.remixNote);

    rate_ = OutputSampleRate(in.sampleRate, o_.outputRate);
    if (rate_ != in.sampleRate && o_.outputRate == 0)
        Warn(o_.input + ": " + std::to_string(in.sampleRate) + " Hz is not an AC-3 sample rate: resampling to " +
             std::to_string(rate_) + " Hz");
    settings_ = MakeAc3Settings(o_, channels_, rate_);
    for (const std::string& warning : settings_.warnings)
        Warn(warning);

    PlanSource();
    return kExitOk;
}

void EncodeRun::PlanSource()
{
    const InputFormat& in = input_.format;
    const double bandwidthHz =
        o_.bandwidthFilter ? a52::NominalEndBin(settings_.core) * double(rate_) / 512.0 : 0.0;
    source_ = {o_.input, input_.extent, in, channels_.mask, channels_.remix, rate_,
               FilterChain(o_, channels_, bandwidthHz)};
    threads_ = o_.threads > 0 ? o_.threads : int(std::max(1u, std::thread::hardware_concurrency()));
    // The filters' and the resampler's state runs from frame to frame.
    if (threads_ > 1 && (rate_ != in.sampleRate || !source_.filters.empty())) {
        if (o_.threads > 1)
            Warn("filters and resampling carry state from frame to frame: encoding on one thread");
        threads_ = 1;
    }
    // -dnorm auto measures beside the encode and sets the level in the finished frames;
    // gain words depend on it too, so with them it is a pass of its own before, which
    // takes the first half of the progress.
    const bool drcWords = settings_.core.drcProfile >= 0 && settings_.core.drcProfile < int(a52::DrcProfile::None);
    measureBeside_ = o_.dialnormAuto && !drcWords;
    measureShare_ = o_.dialnormAuto && !measureBeside_ && input_.media ? 0.5 : 0.0;
}

int EncodeRun::CheckRate()
{
    {
        Ac3Encoder check(settings_);
        if (!check.Error().empty())
            return Fail(kExitEncoder, o_.output + ": " + check.Error());
    }
    if (const std::optional<std::string> tooLow = RateTooLow(o_, channels_, rate_))
        return Fail(kExitBadCommandLine, *tooLow);
    return kExitOk;
}

int EncodeRun::ClaimOutput()
{
    filmOutput_ = IsFilmOutput(o_.output);
    if (const int code = filmOutput_ ? CheckFilm() : kExitOk; code != kExitOk)
        return code;
    // The output is claimed before the input is read through: a missing folder or a name
    // taken fails at once, not after the whole decode.
    std::string error;
    if (!output_.Create(o_.output, error))
        return Fail(kExitOutput, error);
    // A film's AC-3 goes first into an unnamed file on the output's disk.
    if (filmOutput_ && (scratch_ = output_.CreateScratch(error)).Descriptor() < 0)
        return Fail(kExitOutput, error);
    ac3Fd_ = filmOutput_ ? scratch_.Descriptor() : output_.Descriptor();
    progress_.Within(0.0, 1.0 - copyShare_);
    return kExitOk;
}

// A film output: the film the AC-3 goes into (none for an input that holds its audio
// alone), checked before anything is written.
int EncodeRun::CheckFilm()
{
    const MediaDecoder* media = input_.media ? &*input_.media : nullptr;
    film_ = {media && HoldsMoreThanItsAudio(o_.input) ? o_.input : "", media ? media->StreamIndex() : -1,
             o_.keepSource, "", "", o_.output};
    const FilmMuxResult checked = CheckFilmMux(film_);
    if (!checked.ok())
        return FailMux(checked);
    copyShare_ = CopyShare(checked);
    return kExitOk;
}

int EncodeRun::MeasureLoudness()
{
    if (!o_.dialnormAuto || measureBeside_)
        return kExitOk;
    const SegmentPlan whole = PlanSegments(settings_, SegmentFrames(0, 1, true, 0));
    SampleStream stream(1, WindowSamples(whole, 1), whole);
    std::unique_ptr<InputFeed> feed;
    SourceConfig measured = source_;
    if (input_.media) {
        if (const int code = Feed(stream, feed, measured); code != kExitOk)
            return code;
        stream.TakeSegment(0);
    }
    auto measuring = std::async(std::launch::async, [&] { return MeasureInputLoudness(measured, channels_.acmod == 0); });
    while (measuring.wait_for(kProgressPoll) != std::future_status::ready)
        if (feed)
            progress_.Show(std::int64_t(feed->Share() * measureShare_ * 1000), 1000);
    const InputLoudness loudness = measuring.get();
    if (feed) {
        stream.Leave(0);
        feed->Wait();
        if (stream.ExitCode() != 0)
            return InputFailure(stream);
    }
    if (!loudness.error.empty())
        return Fail(kExitInput, o_.input + ": " + loudness.error);
    ReportLoudness(loudness);
    return kExitOk;
}

int EncodeRun::Encode()
{
    const bool oneSegment = rate_ != input_.format.sampleRate || !source_.filters.empty();
    // Known for a WAV; a decoded input's length is known only at its end.
    const std::int64_t estimatedFrames = input_.media ? 0 : FrameCount(source_);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (const int code = EncodeOnce(estimatedFrames, oneSegment); code != kExitOk)
            return code;
        if (!outcome_.runsDisagreed || threads_ == 1)
            break;
        // The segments did not line up: start again on one thread.
        threads_ = 1;
        if (ftruncate(ac3Fd_, 0) != 0)
            return Fail(kExitOutput, o_.output + ": cannot rewrite the output");
    }
    WarnAboutInput();
    if (!outcome_.ok)
        return FailWriting(o_.output, outcome_.error.empty() ? "encoding failed" : outcome_.error);
    return kExitOk;
}

int EncodeRun::SetMeasuredLevel()
{
    if (!measureBeside_)
        return kExitOk;
    if (!loudness_.error.empty())
        return Fail(kExitInput, o_.input + ": " + loudness_.error);
    const int dialnorm = settings_.core.bsi.dialnorm, dialnorm2 = settings_.core.bsi.dialnorm2;
    ReportLoudness(loudness_);
    const a52::Bsi& measured = settings_.core.bsi;
    std::string error;
    if ((measured.dialnorm != dialnorm || measured.dialnorm2 != dialnorm2) &&
        !SetStreamDialnorm(ac3Fd_, outcome_.bytes, measured.dialnorm, measured.dialnorm2, error))
        return FailWriting(o_.output, error);
    return kExitOk;
}

int EncodeRun::Publish()
{
    if (ftruncate(ac3Fd_, outcome_.bytes) != 0)
        return Fail(kExitOutput, o_.output + ": cannot finish the output");
    std::string error;
    if (!filmOutput_)
        return output_.Publish(error) ? kExitOk : Fail(kExitOutput, error);
    film_.ac3 = scratch_.Path();
    film_.title = Ac3TrackTitle(channels_.acmod, channels_.lfe, o_.vbrQuality ? 0 : int(settings_.bitRate / 1000));
    progress_.Within(1.0 - copyShare_, 1.0);
    film_.progress = [&](double share) { progress_.Show(std::int64_t(share * 1000), 1000); };
    const FilmMuxResult muxed = MuxFilm(film_, output_);
    return muxed.ok() ? kExitOk : FailMux(muxed);
}

void EncodeRun::Report()
{
    progress_.Complete();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const double audio = double(input_.format.samples) / input_.format.sampleRate;
    std::string meanRate;
    if (Ac3Encoder::VariableFrameSize(settings_) && outcome_.frames > 0) {
        const double kbps = 8.0 * double(outcome_.bytes) * rate_ / (double(outcome_.frames) * kFrameSamples) / 1000.0;
        char text[64];
        std::snprintf(text, sizeof text, ", mean bit rate %.1f kbit/s", kbps);
        meanRate = text;
    }
    std::printf("done: %lld frames, %.3f s of audio in %.3f s (%.1fx realtime) on %d thread%s%s\n",
                static_cast<long long>(outcome_.frames), audio, seconds, seconds > 0 ? audio / seconds : 0.0,
                outcome_.runs, outcome_.runs == 1 ? "" : "s", meanRate.c_str());
    std::fflush(stdout);
}

void EncodeRun::WarnAboutInput()
{
    for (const MediaDecoder* media = input_.media ? &*input_.media : nullptr;
         media && inputWarnings_ < media->Warnings().size(); ++inputWarnings_)
        Warn(o_.input + ": " + media->Warnings()[inputWarnings_]);
}

int EncodeRun::InputFailure(const SampleStream& stream)
{
    WarnAboutInput();
    // A file cut while it is decoded fails as a WAV cut while it is read does.
    const bool cut = input_.media && input_.media->CutWhileRead();
    return Fail(cut ? kExitEncoder : stream.ExitCode(), o_.input + ": " + stream.Error());
}

// Each pass over a decoded input streams it again: a decoder reads a file once, so a
// pass after the first opens it afresh.
std::unique_ptr<InputFeed> EncodeRun::StartFeed(SampleStream& stream)
{
    if (passes_++ > 0) {
        input_.media.emplace(o_.input, o_.track);
        inputWarnings_ = input_.media->Warnings().size(); // told once already
    }
    return std::make_unique<InputFeed>(stream, *input_.media, kExitInput, o_.threads);
}

// Starts decoding into `stream`; `source` reads it, as the layout it begins with.
int EncodeRun::Feed(SampleStream& stream, std::unique_ptr<InputFeed>& feed, SourceConfig& source)
{
    feed = StartFeed(stream);
    const std::optional<InputFormat> format = stream.WaitForFormat();
    if (!format) {
        feed->Wait();
        return InputFailure(stream);
    }
    source.input = *format;
    source.stream = &stream;
    return kExitOk;
}

int EncodeRun::EncodeOnce(std::int64_t estimatedFrames, bool oneSegment)
{
    StreamJob job{source_, settings_, threads_,
                  SegmentFrames(estimatedFrames, threads_, oneSegment, Ac3Encoder::PrimingFrames(settings_)), ac3Fd_};
    const SegmentPlan plan = PlanSegments(settings_, job.segmentFrames);
    // The loudness is read as one more reader of the stream, the last.
    SampleStream stream(threads_ + 1, WindowSamples(plan, threads_), plan);
    if (measureBeside_)
        stream.ReadWhole(threads_);
    std::unique_ptr<InputFeed> feed;
    if (!input_.media)
        stream.ReadElsewhere(input_.format.samples);
    else if (const int code = Feed(stream, feed, job.source); code != kExitOk)
        return code;
    EncodeStreamed(job, stream, feed.get(), estimatedFrames);
    if (feed) {
        feed->Wait();
        if (stream.ExitCode() != 0)
            return InputFailure(stream);
        input_.format = input_.media->Format();
    }
    return kExitOk;
}

// The frame workers on `stream`, and the loudness read beside them when it is.
void EncodeRun::EncodeStreamed(const StreamJob& job, SampleStream& stream, const InputFeed* feed,
                               std::int64_t estimatedFrames)
{
    done_ = 0;
    ShowEncoding(feed, stream, estimatedFrames);
    std::future<InputLoudness> measuring;
    if (measureBeside_)
        measuring = std::async(std::launch::async, [&] {
            SourceConfig measured = job.source;
            measured.reader = threads_;
            InputLoudness measuredLoudness = MeasureInputLoudness(measured, channels_.acmod == 0);
            stream.Leave(threads_);
            return measuredLoudness;
        });
    auto result = std::async(std::launch::async, [&] { return EncodeStream(job, stream, done_); });
    while (result.wait_for(kProgressPoll) != std::future_status::ready)
        ShowEncoding(feed, stream, estimatedFrames);
    outcome_ = result.get();
    if (measuring.valid()) {
        if (!outcome_.ok)
            stream.Cancel();
        loudness_ = measuring.get();
    }
}

// A decoded input: the share of it read, held back by what is still to encode of what
// was read. A WAV: the frames encoded.
void EncodeRun::ShowEncoding(const InputFeed* feed, const SampleStream& stream, std::int64_t estimatedFrames)
{
    if (!feed)
        return progress_.Show(std::int64_t(measureShare_ * 1000 + (1.0 - measureShare_) * 1000 * double(done_.load()) /
                                                                      double(estimatedFrames)),
                              1000);
    const double rateRatio = double(rate_) / input_.format.sampleRate;
    const double produced = double(stream.Produced()) * rateRatio;
    const double encoded = produced > 0 ? std::min(1.0, double(done_.load() * kFrameSamples) / produced) : 0.0;
    progress_.Show(std::int64_t((measureShare_ + (1.0 - measureShare_) * feed->Share() * encoded) * 1000), 1000);
}

void EncodeRun::ReportLoudness(const InputLoudness& loudness)
{
    for (const std::string& warning : LoudnessWarnings(loudness))
        Warn(o_.input + ": " + warning);
    std::printf("loudness: %s\n", LoudnessLine(loudness).c_str());
    SetMeasuredDialnorm(loudness, settings_.core.bsi);
}
