#pragma once
// Reads an input's samples as 1536-sample frames of planar float: a WAV file's
// from any frame on, or those a SampleStream brings.

#include "ffmpeg/avhandles.h"
#include "ffmpeg/filterlibrary.h"
#include "input/wavextent.h"
#include "input/wavformat.h"

#include <cstdint>
#include <string>
#include <vector>

class SampleStream;

// Every encoder frame is this long; the encoder's output lags its input by 256 samples.
constexpr int kFrameSamples = 1536;
constexpr int kEncoderDelay = 256;

struct SourceConfig {
    std::string path;
    WavExtent extent;
    InputFormat input;
    std::uint64_t channelMask = 0; // the arrangement the encoder is given
    std::vector<std::vector<double>> remix; // [encoded][WAV channel]; empty: the WAV's channels as they are
    int outputRate = 0;            // differs from the input's rate when resampling
    std::string filters;           // libavfilter chain, empty for none
    // When set, the samples come from here (as reader `reader`) rather than from the file at `path`.
    SampleStream* stream = nullptr;
    int reader = 0;
};

// Number of encoder frames for the whole input, the 256-sample tail included.
std::int64_t FrameCount(const SourceConfig& config);
std::int64_t FrameCountFor(std::int64_t outputSamples);

class PcmSource {
public:
    // Starts at output frame `firstFrame` (only 0 when resampling or filtering).
    PcmSource(const SourceConfig& config, std::int64_t firstFrame);
    ~PcmSource();
    PcmSource(const PcmSource&) = delete;
    PcmSource& operator=(const PcmSource&) = delete;
    const std::string& Error() const { return error_; }

    // Fills `frame` (allocated here) with the next frame; false at the end or on an error.
    bool Next(AVFrame* frame);
    // Starts again at frame `firstFrame`, keeping the buffers (a thread that encodes
    // segment after segment faulted their pages in afresh for each: 150,000 page
    // faults on ten minutes of 5.1). Only without resampling or filters, whose state
    // runs from sample to sample: false with them.
    bool Restart(std::int64_t firstFrame);

private:
    bool Refill();
    bool RefillFromStream();
    bool Push(const std::uint8_t* samples, int count);
    bool PushFiltered(AVFrame* frame);
    bool Finish();
    bool Fail(const std::string& what, int code);
    std::string EndedEarly(std::int64_t samplesThere) const;

    SourceConfig config_;
    AVChannelLayout layout_{};
    int fd_ = -1;
    AvPtr<SwrContext> resampler_;
    const FilterLibrary* filters_ = nullptr;
    FilterGraphPtr graph_;
    AVFilterContext* graphIn_ = nullptr;
    AVFilterContext* graphOut_ = nullptr;
    AvPtr<AVAudioFifo> fifo_;
    std::vector<std::uint8_t> raw_;       // one read of the file's bytes
    std::vector<std::int32_t> wide_;      // 24-bit samples widened
    AvPtr<AVFrame> converted_;
    int convertedCapacity_ = 0;
    AvPtr<AVFrame> filtered_;
    std::int64_t nextSample_ = 0;   // input sample index the next packet should start at
    std::int64_t endSample_ = 0;    // input samples to read
    bool finished_ = false;
    std::string error_;
};
