#include "run/streamencoder.h"

#include "output/outputfile.h"
#include "run/ac3encoder.h"

#include <algorithm>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

// About two seconds at 48 kHz: long enough that a segment's priming and check
// frame cost little, short enough that the window stays small.
constexpr std::int64_t kSegmentFrames = 64;
constexpr std::int64_t kMinSegmentFrames = 16;
// Packets a segment publishes at a time: each takes the shared lock.
constexpr std::size_t kPublishBatch = 16;
// A segment that is the whole input.
constexpr std::int64_t kWholeInput = std::int64_t(1) << 40;

// One segment's packets, published as they are made.
struct Record {
    std::vector<std::vector<std::uint8_t>> packets;   // its own frames
    std::vector<std::vector<std::uint8_t>> extension; // the next segment's first frames, as this encoder made them
    std::size_t replaced = 0;       // its first frames, taken from the previous segment's extension
    std::size_t written = 0;        // its frames already in the output (once all before it are)
    bool finished = false;          // all its own frames are in
    bool resolved = false;          // agrees with the next segment, or holds the input's end
    bool last = false;
};

struct Shared {
    const StreamJob& job;
    SampleStream& stream;
    std::atomic<std::int64_t>& framesDone;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::int64_t, Record> records; // taken and not yet written
    // Segments whose packets a thread waits for: only their news wakes it (a wake
    // of every thread for every batch cost more than the batch).
    std::set<std::int64_t> awaited;
    std::int64_t nextToWrite = 0;
    std::int64_t offset = 0;
    std::int64_t frames = 0;
    bool complete = false;                  // the segment with the input's end is written
    bool stop = false;
    bool disagreed = false;
    std::string error;
    int runs = 0;

    void Fail(const std::string& what, bool disagreement = false)
    {
        {
            std::lock_guard lock(mutex);
            if (!stop && !disagreement)
                error = what;
            disagreed = disagreed || disagreement;
            stop = true;
            changed.notify_all();
        }
        stream.Cancel();
    }
    void Tell(std::int64_t index) // lock held
    {
        if (stop || awaited.count(index))
            changed.notify_all();
    }
    bool Stopped()
    {
        std::lock_guard lock(mutex);
        return stop;
    }

    // Writes a segment's packets from `from` on, and its extension when it is resolved (lock held).
    bool Write(Record& r, std::size_t from)
    {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = from; i < r.packets.size(); ++i) {
            bytes.insert(bytes.end(), r.packets[i].begin(), r.packets[i].end());
            std::vector<std::uint8_t>().swap(r.packets[i]);
        }
        if (r.resolved)
            for (const auto& packet : r.extension)
                bytes.insert(bytes.end(), packet.begin(), packet.end());
        if (!WriteAt(job.fd, bytes.data(), bytes.size(), offset)) {
            error = std::string("cannot write the output (") + std::strerror(errno) + ")";
            return false;
        }
        offset += std::int64_t(bytes.size());
        frames += std::int64_t(r.packets.size() - from + (r.resolved ? r.extension.size() : 0));
        r.written = r.packets.size();
        return true;
    }

    // Writes every resolved segment whose predecessors are written (lock held).
    bool WriteResolved()
    {
        for (auto it = records.find(nextToWrite); it != records.end() && it->second.resolved && !stop;
             it = records.find(nextToWrite)) {
            Record& r = it->second;
            if (!Write(r, std::max(r.replaced, r.written)))
                return false;
            complete = r.last;
            records.erase(it);
            ++nextToWrite;
        }
        return true;
    }

    // The segment next in the output need not wait for its end: its packets go out in batches.
    bool WriteEarly(std::int64_t index, Record& r)
    {
        constexpr std::size_t kBatch = 64;
        if (index != nextToWrite || r.packets.size() < std::max(r.replaced, r.written) + kBatch)
            return true;
        return Write(r, std::max(r.replaced, r.written));
    }
};

// Encodes one segment, then the next one's first frames until they agree; false when the run stops.
// A thread's reader of the input, kept from segment to segment with its buffers.
struct ThreadSource {
    std::optional<PcmSource> source;
    AvPtr<AVFrame> frame{av_frame_alloc()};
};

bool EncodeSegment(Shared& shared, int reader, std::int64_t index, bool& encodedAny, ThreadSource& mine)
{
    const StreamJob& job = shared.job;
    const std::int64_t first = index * job.segmentFrames;
    const std::int64_t end = first + job.segmentFrames;
    // Past the input's end (its last frame holds the 256-sample tail): nothing to do.
    if (!shared.stream.Reaches(reader, first * kFrameSamples - kEncoderDelay)) {
        if (shared.stream.ExitCode() != 0)
            shared.Fail(shared.stream.Error());
        return false;
    }
    Record* record = nullptr;
    {
        std::lock_guard lock(shared.mutex);
        record = &shared.records[index];
        shared.Tell(index);
    }
    const std::int64_t primeFrom = std::max<std::int64_t>(0, first - Ac3Encoder::PrimingFrames(job.settings));
    if (!mine.source || !mine.source->Restart(primeFrom)) {
        SourceConfig config = job.source;
        config.reader = reader;
        mine.source.emplace(config, primeFrom);
    }
    PcmSource& source = *mine.source;
    AVFrame* const frame = mine.frame.get();
    if (!frame) {
        shared.Fail("out of memory");
        return false;
    }
    Ac3Encoder encoder(job.settings);
    if (!encoder.Error().empty()) {
        shared.Fail(encoder.Error());
        return false;
    }
    std::vector<std::uint8_t> made;
    std::vector<std::vector<std::uint8_t>> ready;  // encoded, not yet published
    const auto sink = [&](std::span<const std::uint8_t> packet) {
        made.assign(packet.begin(), packet.end());
        return true;
    };
    for (std::int64_t at = primeFrom;; ++at) {
        if (!source.Next(frame)) {
            if (!source.Error().empty()) {
                shared.Fail(source.Error());
                return false;
            }
            // The input's end: this is the last segment, unless the next one's frames were
            // there to compare with (then its input differed from this one's).
            std::lock_guard lock(shared.mutex);
            if (at > end) {
                shared.stop = shared.disagreed = true;
                shared.changed.notify_all();
                return false;
            }
            shared.framesDone += std::int64_t(ready.size());
            std::move(ready.begin(), ready.end(), std::back_inserter(record->packets));
            record->finished = record->resolved = record->last = true;
            break;
        }
        frame->pts = at * kFrameSamples;
        if (at < first) {
            encoder.Prime(frame);
            continue;
        }
        if (!encoder.Encode(frame, sink)) {
            shared.Fail("the AC-3 encoder failed at frame " + std::to_string(at) + " (" + encoder.Error() + ")");
            return false;
        }
        if (at < end) {
            // Published in batches, the first at once: the segment before compares with it.
            ready.push_back(made);
            if (!record->packets.empty() && ready.size() < kPublishBatch && at + 1 != end)
                continue;
            std::lock_guard lock(shared.mutex);
            shared.framesDone += std::int64_t(ready.size());
            std::move(ready.begin(), ready.end(), std::back_inserter(record->packets));
            ready.clear();
            record->finished = at + 1 == end;
            shared.Tell(index);
            if (!shared.WriteEarly(index, *record)) {
                shared.stop = true;
                shared.changed.notify_all();
                shared.stream.Cancel();
                return false;
            }
            continue;
        }
        std::unique_lock lock(shared.mutex);
        // Past the segment: compare with the next segment's packet of this frame.
        const std::size_t j = std::size_t(at - end);
        Record* next = nullptr;
        shared.awaited.insert(index + 1);
        shared.changed.wait(lock, [&] {
            if (shared.stop)
                return true;
            const auto it = shared.records.find(index + 1);
            next = it == shared.records.end() ? nullptr : &it->second;
            return next && (next->packets.size() > j || next->finished);
        });
        shared.awaited.erase(index + 1);
        if (shared.stop)
            return false;
        if (next->packets.size() <= j) {
            shared.stop = shared.disagreed = true;   // never agreed within the next segment
            shared.changed.notify_all();
            return false;
        }
        if (next->packets[j] == made) {
            next->replaced = j;
            record->resolved = true;
            break;
        }
        record->extension.push_back(made);
    }
    encodedAny = true;
    std::lock_guard lock(shared.mutex);
    if (!shared.WriteResolved()) {
        shared.stop = true;
        shared.changed.notify_all();
        shared.stream.Cancel();
        return false;
    }
    shared.Tell(index);
    return !shared.stop;
}

void Work(Shared& shared, int reader)
{
    bool encodedAny = false;
    ThreadSource mine;
    while (!shared.Stopped() && EncodeSegment(shared, reader, shared.stream.TakeSegment(reader), encodedAny, mine)) {
    }
    shared.stream.Leave(reader);
    std::lock_guard lock(shared.mutex);
    shared.runs += encodedAny ? 1 : 0;
}

} // namespace

SegmentPlan PlanSegments(const Ac3Settings& settings, std::int64_t segmentFrames)
{
    return {segmentFrames * kFrameSamples, Ac3Encoder::PrimingFrames(settings) * std::int64_t(kFrameSamples)};
}

std::int64_t SegmentFrames(std::int64_t estimatedFrames, int threads, bool oneSegment, int primingFrames)
{
    if (oneSegment || threads <= 1)
        return kWholeInput;
    // The gain words' level history is 13 s: segments of a third of the priming's length or
    // more keep its cost low (on ten minutes of 5.1, 64 frames took 1.65 times the wall time).
    const std::int64_t longest = std::max<std::int64_t>(kSegmentFrames, primingFrames / 3);
    if (estimatedFrames <= 0)
        return longest;
    return std::clamp((estimatedFrames + threads - 1) / threads, kMinSegmentFrames, longest);
}

std::int64_t WindowSamples(const SegmentPlan& plan, int threads)
{
    // A segment for each thread and a few more for the decoder to run ahead, and the priming;
    // with one segment, enough for a few reads.
    if (plan.samples >= kWholeInput * kFrameSamples)
        return 16 * kSegmentFrames * kFrameSamples;
    return plan.primingSamples + (std::int64_t(threads) + 4) * plan.samples + 2 * kFrameSamples;
}

StreamOutcome EncodeStream(const StreamJob& job, SampleStream& stream, std::atomic<std::int64_t>& framesDone)
{
    Shared shared{job, stream, framesDone, {}, {}, {}, {}, 0, 0, 0, false, false, false, {}, 0};
    std::vector<std::thread> workers;
    for (int reader = 0; reader < std::max(1, job.threads); ++reader)
        workers.emplace_back(Work, std::ref(shared), reader);
    for (std::thread& worker : workers)
        worker.join();
    StreamOutcome outcome;
    outcome.runsDisagreed = shared.disagreed;
    outcome.error = shared.error;
    outcome.ok = !shared.stop && shared.complete && shared.records.empty();
    if (!outcome.ok && outcome.error.empty() && !outcome.runsDisagreed)
        outcome.error = stream.ExitCode() != 0 ? stream.Error() : "the encode stopped before the input's end";
    outcome.bytes = shared.offset;
    outcome.frames = shared.frames;
    outcome.runs = std::max(1, shared.runs);
    return outcome;
}
