#pragma once
// Encodes a file's frames on several threads, each thread one contiguous run
// of frames, writing every packet straight to its place in the output.
//
// A run that starts at frame F gets a fresh encoder fed frame F-1 first, whose
// packet is dropped: the encoder carries only the last 256 input samples from
// frame to frame, so that frame makes its packets byte-identical to a
// one-thread encode. Each
// run also encodes one frame past its end and compares it with what the next
// run wrote there, and keeps going until the two agree.

#include "ac3settings.h"
#include "pcmsource.h"

#include <atomic>
#include <cstdint>
#include <string>

struct SegmentJob {
    SourceConfig source;
    Ac3Settings settings;
    int bitRateKbps = 0;
    int threads = 1;
    int fd = -1;                   // the output, written with pwrite
};

struct SegmentOutcome {
    bool ok = false;
    bool runsDisagreed = false;    // the caller encodes again on one thread
    std::int64_t bytes = 0;
    int runs = 0;                  // runs of frames encoded side by side
    std::string error;
};

// Frames done are counted into `framesDone` as they are written.
SegmentOutcome EncodeInSegments(const SegmentJob& job, std::atomic<std::int64_t>& framesDone);

// Run boundaries for `frames` frames on `threads` threads: [starts[i], starts[i+1]).
// Frame sizes follow from the frame index alone, so a run may start anywhere.
std::vector<std::int64_t> SegmentStarts(std::int64_t frames, int threads);
