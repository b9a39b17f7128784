#pragma once
// A bounded window on an input's interleaved samples: one producer (the WAV
// reader or the decoder, on its own thread) appends them in order, and several
// readers each read from their own place. The producer waits while the window
// is full, so memory stays the same whatever the input's length: what no
// reader needs any more is overwritten.
//
// The readers work on consecutive segments of the input, taken in order; a
// segment needs a few samples before its own (the encoder's priming), which
// stay in the window until the reader that takes the segment has read them.
// Readers of a file they can read themselves use only the segment counter.
//
// The samples are copied in and out with the lock released: what the producer
// fills is needed by no reader yet, and what a reader copies stays until it
// moves on.

#include "input/wavformat.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct SegmentPlan {
    std::int64_t samples = 0;         // per segment
    std::int64_t primingSamples = 0;  // before a segment's first, read with it
};

class SampleStream {
public:
    // `readers` readers, numbered from 0; the window holds `capacity` samples, which must
    // exceed a segment and its priming.
    SampleStream(int readers, std::int64_t capacity, const SegmentPlan& plan);
    SampleStream(const SampleStream&) = delete;
    SampleStream& operator=(const SampleStream&) = delete;

    // The producer's side. Start() gives the samples' layout before the first samples;
    // Room() waits for room for at least one sample and gives where up to `most`
    // samples go (empty once cancelled), in place; Commit() appends the first `count`
    // of them. End() tells that no more come, with the reason when the input failed.
    void Start(const InputFormat& format);
    // Instead of a producer: the input holds `samples` samples that each reader reads
    // itself (a WAV, from the file); only the segments are handed out here.
    void ReadElsewhere(std::int64_t samples);
    std::span<std::uint8_t> Room(std::int64_t most);
    void Commit(std::int64_t count);
    void End(const std::string& error = {}, int exitCode = 0);

    // The readers' side. The layout, once started; none when the input ended before.
    std::optional<InputFormat> WaitForFormat();
    // The next segment in order (0, 1, ...): the reader is then placed at its priming's start.
    std::int64_t TakeSegment(int reader);
    // The reader reads the whole input from its start, outside the segments (call it
    // before the producer starts).
    void ReadWhole(int reader);
    // Waits until the input is known to hold more than `sample` samples (true) or to end before.
    bool Reaches(int reader, std::int64_t sample);
    // Copies up to `count` samples from sample `from` on, waiting for them; the reader then
    // needs nothing before the last one. 0 at the end of the input, -1 on an error or cancel.
    std::int64_t Read(int reader, std::int64_t from, std::int64_t count, std::uint8_t* out);
    // As Read(), but gives the samples where they lie in the window, in two pieces when
    // they wrap round its end: they stay there until the reader's next call, and it needs
    // nothing before `from`.
    std::int64_t View(int reader, std::int64_t from, std::int64_t count, std::span<const std::uint8_t> (&pieces)[2]);
    // The reader needs nothing more.
    void Leave(int reader);

    void Cancel();                    // wakes everyone; reads and writes fail from then on
    std::string Error() const;        // once Read() gave -1
    int ExitCode() const;             // the producer's, with its error
    std::int64_t Produced() const;    // samples so far
    bool Ended() const;

private:
    std::int64_t Oldest() const;      // the earliest sample any reader still needs (lock held)
    void WakeAll();                   // lock held
    void WakeServed();                // the readers whose samples are in (lock held)
    // Waits for a read's samples; how many there are, 0 at the end, -1 on an error (lock held).
    std::int64_t Available(std::unique_lock<std::mutex>& lock, int reader, std::int64_t from, std::int64_t count);

    mutable std::mutex mutex_;
    std::condition_variable more_;    // the format, the end, a segment's start
    // Each reader waits on its own for the samples it asked for, so that a write wakes
    // only those it serves (a wake costs the writer more than its copy).
    std::vector<std::condition_variable> readable_;
    std::vector<std::int64_t> waitingFor_; // per reader: the samples it waits for, or none
    bool producerWaits_ = false;
    std::condition_variable room_;    // the producer waits for room
    SegmentPlan plan_;
    std::vector<std::uint8_t> ring_;
    std::int64_t capacity_;           // samples the ring holds
    int align_ = 0;
    std::optional<InputFormat> format_;
    std::vector<std::int64_t> positions_; // per reader; the last: where the next segment's reading starts
    std::int64_t nextSegment_ = 0;
    std::int64_t produced_ = 0;
    bool ended_ = false;
    bool cancelled_ = false;
    std::string error_;
    int exitCode_ = 0;
};
