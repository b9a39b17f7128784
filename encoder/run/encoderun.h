#pragma once
// One encode, stage by stage: each step prints its own warnings and error line and
// returns kExitOk to go on, or the exit code the run ends with.

#include "channels/channellayout.h"
#include "input/inputfeed.h"
#include "input/pcmsource.h"
#include "loudness/inputloudness.h"
#include "output/filmmuxer.h"
#include "output/outputfile.h"
#include "run/ac3settings.h"
#include "run/encodefile.h"
#include "run/encoderoptions.h"
#include "run/openinput.h"
#include "run/progress.h"
#include "run/streamencoder.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

class EncodeRun {
public:
    EncodeRun(const EncoderOptions& options, OutputFile& output);

    int OpenInput();             // a WAV read, or a decoder chosen
    int ChooseSettings();        // channels, sample rate, encoder settings, threads
    int CheckRate();             // the bit rate leaves room for every frame
    int ClaimOutput();           // a film checked, the output claimed before any pass
    int MeasureLoudness();       // -dnorm auto with gain words: a pass of its own first
    int Encode();                // the frames, measured beside when -dnorm auto allows
    int SetMeasuredLevel();      // -dnorm auto beside the encode: the level into the frames
    int Publish();               // the AC-3, or the film it goes into
    void Report();               // 100 %, and the closing line

private:
    void PlanSource();
    int CheckFilm();           // what the encoder reads, on how many threads, in how many passes
    void WarnAboutInput();
    int InputFailure(const SampleStream& stream);
    std::unique_ptr<InputFeed> StartFeed(SampleStream& stream);
    int Feed(SampleStream& stream, std::unique_ptr<InputFeed>& feed, SourceConfig& source);
    int EncodeOnce(std::int64_t estimatedFrames, bool oneSegment);
    void EncodeStreamed(const StreamJob& job, SampleStream& stream, const InputFeed* feed,
                        std::int64_t estimatedFrames);
    void ShowEncoding(const InputFeed* feed, const SampleStream& stream, std::int64_t estimatedFrames);
    void ReportLoudness(const InputLoudness& loudness);

    const EncoderOptions& o_;
    OutputFile& output_;
    const std::chrono::steady_clock::time_point started_;
    OpenedInput input_;
    std::size_t inputWarnings_ = 0;    // the decoder's, told so far
    int passes_ = 0;                   // over a decoded input: each after the first opens it afresh
    ChannelChoice channels_;
    int rate_ = 0;
    Ac3Settings settings_;
    SourceConfig source_;
    int threads_ = 1;
    bool measureBeside_ = false;       // -dnorm auto read beside the encode
    double measureShare_ = 0.0;        // of the progress, for a loudness pass before
    bool filmOutput_ = false;
    FilmMux film_;
    double copyShare_ = 0.0;           // of the progress, for the copy of the film
    ScratchFile scratch_;              // a film's AC-3 before it is muxed
    int ac3Fd_ = -1;                   // where the frames go
    ProgressPrinter progress_;
    std::atomic<std::int64_t> done_{0};
    StreamOutcome outcome_;
    InputLoudness loudness_;
};
