#pragma once
// Encodes an input as it streams in, on several threads: each thread takes the
// next segment of a few seconds, encodes it with an encoder of its own, and
// the segments' packets are written to the output in order.
//
// A segment that starts at frame F gets a fresh encoder fed the frames before
// F that its first frame depends on (the overlap; with gain words, their level
// history), without output: the encoder keeps nothing else from frame to
// frame, so its packets are byte-identical to a one-thread encode. Each
// segment also encodes the next one's first frame, and the two must agree.

#include "input/pcmsource.h"
#include "input/samplestream.h"
#include "run/ac3settings.h"

#include <atomic>
#include <cstdint>
#include <string>

struct StreamJob {
    SourceConfig source;           // its stream set, its input the layout the stream started with
    Ac3Settings settings;
    int threads = 1;
    std::int64_t segmentFrames = 0;
    int fd = -1;                   // the output, written from its start
};

struct StreamOutcome {
    bool ok = false;
    bool runsDisagreed = false;    // the caller encodes again on one thread
    std::int64_t bytes = 0;
    std::int64_t frames = 0;
    int runs = 0;                  // threads that encoded
    std::string error;
};

// How an input is cut: `segmentFrames` frames a segment (one segment when
// resampling or filtering: those carry state), and the frames read before each.
SegmentPlan PlanSegments(const Ac3Settings& settings, std::int64_t segmentFrames);
// The frames a segment holds for `threads` threads: fewer for a short input
// (`estimatedFrames`, 0 when unknown), so that every thread has one; more
// when each segment reads many frames before its own (`primingFrames`).
std::int64_t SegmentFrames(std::int64_t estimatedFrames, int threads, bool oneSegment, int primingFrames);
// The samples the stream's window must hold to keep `threads` threads busy.
std::int64_t WindowSamples(const SegmentPlan& plan, int threads);

// Frames encoded are counted into `framesDone` as they are.
StreamOutcome EncodeStream(const StreamJob& job, SampleStream& stream, std::atomic<std::int64_t>& framesDone);
