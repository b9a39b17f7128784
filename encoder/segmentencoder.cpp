#include "segmentencoder.h"

#include "ac3encoder.h"
#include "outputfile.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t kMinRunFrames = 32;
constexpr std::size_t kWriteBatch = 64 * 1024;

struct Shared {
    const SegmentJob& job;
    std::vector<std::int64_t> starts;          // plus the end at the back
    std::vector<std::int64_t> written;         // frames written per run
    std::vector<bool> finished;
    std::int64_t outputBytes = 0;              // known once the last run is done
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    bool disagreed = false;
    std::string error;
    std::atomic<std::int64_t>& framesDone;

    void Fail(const std::string& what, bool disagreement = false)
    {
        std::lock_guard lock(mutex);
        if (!stop && !disagreement)
            error = what;
        disagreed = disagreed || disagreement;
        stop = true;
        changed.notify_all();
    }
    bool Stopped()
    {
        std::lock_guard lock(mutex);
        return stop;
    }
};

std::int64_t RunOffset(const SegmentJob& job, std::int64_t frame)
{
    return Ac3Encoder::StreamOffset(job.settings, frame);
}

void EncodeRun(Shared& shared, std::size_t run)
{
    const SegmentJob& job = shared.job;
    const std::int64_t first = shared.starts[run];
    const std::int64_t end = shared.starts[run + 1];
    const bool last = run + 2 == shared.starts.size();

    PcmSource source(job.source, first > 0 ? first - 1 : 0);
    Ac3Encoder encoder(job.settings);
    if (!encoder.Error().empty())
        return shared.Fail(encoder.Error());
    AvPtr<AVFrame> frame(av_frame_alloc());

    std::int64_t index = first > 0 ? first - 1 : 0;
    std::int64_t offset = RunOffset(job, first);
    bool inGuard = false;
    bool agreed = false;
    std::vector<std::uint8_t> theirs;

    // Packets are written in batches; the counts others wait on move per batch.
    std::vector<std::uint8_t> pending;
    std::int64_t pendingFrames = 0;
    auto flush = [&]() -> bool {
        if (pending.empty())
            return true;
        if (!WriteAt(job.fd, pending.data(), pending.size(), offset)) {
            shared.Fail(std::string("cannot write the output (") + std::strerror(errno) + ")");
            return false;
        }
        offset += std::int64_t(pending.size());
        shared.framesDone += pendingFrames;
        std::lock_guard lock(shared.mutex);
        shared.written[run] += pendingFrames;
        shared.changed.notify_all();
        pending.clear();
        pendingFrames = 0;
        return true;
    };

    auto sink = [&](std::span<const std::uint8_t> packet) -> bool {
        if (index < first)
            return true;                        // the priming frame's packet
        if (!inGuard) {
            pending.insert(pending.end(), packet.begin(), packet.end());
            ++pendingFrames;
            return pending.size() < kWriteBatch && index + 1 != end ? true : flush();
        }
        // Past our run: wait for the next run's packet of this frame and compare.
        {
            std::unique_lock lock(shared.mutex);
            shared.changed.wait(lock, [&] {
                return shared.stop || shared.finished[run + 1] || shared.written[run + 1] > index - end;
            });
            if (shared.stop)
                return false;
            if (shared.written[run + 1] <= index - end) {
                lock.unlock();
                shared.Fail("", true);
                return false;
            }
        }
        theirs.resize(packet.size());
        if (!ReadAt(job.fd, theirs.data(), theirs.size(), offset)) {
            shared.Fail(std::string("cannot read back the output (") + std::strerror(errno) + ")");
            return false;
        }
        // A frame of another size (44.1 kHz) would move every later frame: start over instead.
        if (theirs.size() < 5 || theirs[4] != packet[4]) {
            shared.Fail("", true);
            return false;
        }
        if (std::memcmp(theirs.data(), packet.data(), theirs.size()) == 0) {
            agreed = true;                      // the next run's packets stand
            return true;
        }
        if (index + 1 >= shared.starts[run + 2]) {
            shared.Fail("", true);
            return false;
        }
        if (!WriteAt(job.fd, packet.data(), packet.size(), offset)) {
            shared.Fail(std::string("cannot write the output (") + std::strerror(errno) + ")");
            return false;
        }
        offset += std::int64_t(packet.size());
        return true;
    };

    for (; !agreed && !shared.Stopped(); ++index) {
        if (index == end && !last) {
            if (offset != RunOffset(job, end))
                return shared.Fail("", true);
            inGuard = true;
        }
        if (!source.Next(frame.get())) {
            if (!source.Error().empty())
                shared.Fail(source.Error());
            else if (!last)
                shared.Fail("the input ended early");
            break;
        }
        frame->pts = index * kFrameSamples;
        if (!encoder.Encode(frame.get(), sink)) {
            if (!encoder.Error().empty())
                shared.Fail("the AC-3 encoder failed at frame " + std::to_string(index) + " (" + encoder.Error() +
                            ")");
            break;
        }
    }
    flush();
    std::lock_guard lock(shared.mutex);
    shared.finished[run] = true;
    shared.changed.notify_all();
    if (last && !shared.stop)
        shared.outputBytes = offset;
}

} // namespace

std::vector<std::int64_t> SegmentStarts(std::int64_t frames, int threads, std::int64_t sizePeriod)
{
    std::vector<std::int64_t> starts{0};
    for (int i = 1; i < threads; ++i) {
        std::int64_t start = frames * i / threads;
        // A fresh encoder counts frame sizes from its priming frame, so a run
        // starts one frame after a boundary of the size period (the nearest).
        if (sizePeriod > 1)
            start = (start - 1 + sizePeriod / 2) / sizePeriod * sizePeriod + 1;
        if (start - starts.back() >= kMinRunFrames && frames - start >= kMinRunFrames)
            starts.push_back(start);
    }
    starts.push_back(frames);
    return starts;
}

SegmentOutcome EncodeInSegments(const SegmentJob& job, std::atomic<std::int64_t>& framesDone)
{
    Shared shared{job, {}, {}, {}, 0, {}, {}, false, false, {}, framesDone};
    shared.starts = SegmentStarts(FrameCount(job.source), std::max(1, job.threads),
                                  Ac3Encoder::SizePeriod(job.settings));
    const std::size_t runs = shared.starts.size() - 1;
    shared.written.assign(runs, 0);
    shared.finished.assign(runs, false);

    std::vector<std::thread> workers;
    for (std::size_t run = 0; run < runs; ++run)
        workers.emplace_back(EncodeRun, std::ref(shared), run);
    for (std::thread& worker : workers)
        worker.join();

    SegmentOutcome outcome;
    outcome.runsDisagreed = shared.disagreed;
    outcome.runs = int(runs);
    outcome.error = shared.error;
    outcome.ok = !shared.stop;
    outcome.bytes = shared.outputBytes;
    return outcome;
}
