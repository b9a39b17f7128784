#pragma once
// Fills a SampleStream on a thread of its own from an input that is decoded as
// it goes. (A WAV is read by each of the encoder's threads itself: on ten
// minutes of 5.1 that took half the wall time of one reader feeding them.)

#include "input/mediadecoder.h"
#include "input/samplestream.h"

#include <atomic>
#include <thread>

class InputFeed {
public:
    // A decoded input's samples; a decoding error ends the stream with `failExitCode`.
    // `decoderThreads` as -threads gives them (0: one per core, where the decoder can).
    InputFeed(SampleStream& stream, MediaDecoder& decoder, int failExitCode, int decoderThreads);
    ~InputFeed();                  // cancels the stream if the feed still runs
    InputFeed(const InputFeed&) = delete;
    InputFeed& operator=(const InputFeed&) = delete;

    double Share() const { return share_.load(std::memory_order_relaxed); } // of the input read, 0..1
    void Wait();                   // until the whole input is in the stream (or failed)

private:
    void Decode(MediaDecoder& decoder, int failExitCode, int decoderThreads);

    SampleStream& stream_;
    std::atomic<double> share_{0.0};
    std::thread thread_;
};
