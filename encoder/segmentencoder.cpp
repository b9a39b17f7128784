#include "segmentencoder.h"

#include "ac3encoder.h"
#include "outputfile.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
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
    // Frames of varying size: each run but the first writes its own file from
    // offset 0, joined after the output's first run once all are done.
    bool variable = false;
    std::vector<int> fds;                      // where each run writes
    std::vector<std::int64_t> runBytes;        // what each run wrote there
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

    // The frames before the run that its first frame depends on are fed
    // without output: the overlap, and the level history of the gain words.
    const std::int64_t primeFrom = std::max<std::int64_t>(0, first - Ac3Encoder::PrimingFrames(job.settings));
    PcmSource source(job.source, primeFrom);
    Ac3Encoder encoder(job.settings);
    if (!encoder.Error().empty())
        return shared.Fail(encoder.Error());
    AvPtr<AVFrame> frame(av_frame_alloc());

    const int fd = shared.fds[run];
    std::int64_t index = primeFrom;
    std::int64_t offset = shared.variable ? 0 : RunOffset(job, first);
    bool inGuard = false;
    bool agreed = false;
    std::vector<std::uint8_t> theirs;

    // Packets are written in batches; the counts others wait on move per batch.
    std::vector<std::uint8_t> pending;
    std::int64_t pendingFrames = 0;
    auto flush = [&]() -> bool {
        if (pending.empty())
            return true;
        if (!WriteAt(fd, pending.data(), pending.size(), offset)) {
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
        // The next run's first frame: in its own file, or where this run ends.
        if (!ReadAt(shared.fds[run + 1], theirs.data(), theirs.size(), shared.variable ? 0 : offset)) {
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
        if (index + 1 >= shared.starts[run + 2] || shared.variable) {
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
            if (!shared.variable && offset != RunOffset(job, end))
                return shared.Fail("", true);
            inGuard = true;
        }
        if (!source.Next(frame.get())) {
            if (!source.Error().empty())
                shared.Fail(source.Error());
            else if (!last)
                shared.Fail("the input ended early");   // a run's frames are all there unless the file shrank
            break;
        }
        frame->pts = index * kFrameSamples;
        if (index < first) {
            if (!encoder.Prime(frame.get())) {
                shared.Fail("the AC-3 encoder failed at frame " + std::to_string(index) + " (" + encoder.Error() + ")");
                break;
            }
            continue;
        }
        if (!encoder.Encode(frame.get(), sink)) {
            if (!encoder.Error().empty())
                shared.Fail("the AC-3 encoder failed at frame " + std::to_string(index) + " (" + encoder.Error() +
                            ")");
            break;
        }
    }
    flush();
    std::lock_guard lock(shared.mutex);
    shared.runBytes[run] = offset;
    shared.finished[run] = true;
    shared.changed.notify_all();
    if (last && !shared.stop)
        shared.outputBytes = offset;
}

} // namespace

std::vector<std::int64_t> SegmentStarts(std::int64_t frames, int threads)
{
    std::vector<std::int64_t> starts{0};
    for (int i = 1; i < threads; ++i) {
        std::int64_t start = frames * i / threads;
        if (start - starts.back() >= kMinRunFrames && frames - start >= kMinRunFrames)
            starts.push_back(start);
    }
    starts.push_back(frames);
    return starts;
}

SegmentOutcome EncodeInSegments(const SegmentJob& job, std::atomic<std::int64_t>& framesDone)
{
    Shared shared{job, {}, {}, {}, 0, false, {}, {}, {}, {}, false, false, {}, framesDone};
    shared.starts = SegmentStarts(FrameCount(job.source), std::max(1, job.threads));
    const std::size_t runs = shared.starts.size() - 1;
    shared.written.assign(runs, 0);
    shared.finished.assign(runs, false);
    shared.runBytes.assign(runs, 0);
    shared.variable = Ac3Encoder::VariableFrameSize(job.settings);
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::vector<std::unique_ptr<std::FILE, FileCloser>> pieces;
    shared.fds.assign(runs, job.fd);
    for (std::size_t run = 1; run < runs && shared.variable; ++run) {
        pieces.emplace_back(std::tmpfile());
        if (!pieces.back()) {
            SegmentOutcome failed;
            failed.error = std::string("cannot write the output (no temporary file: ") + std::strerror(errno) + ")";
            return failed;
        }
        shared.fds[run] = fileno(pieces.back().get());
    }

    std::vector<std::thread> workers;
    for (std::size_t run = 0; run < runs; ++run)
        workers.emplace_back(EncodeRun, std::ref(shared), run);
    for (std::thread& worker : workers)
        worker.join();

    if (shared.variable && !shared.stop) {
        std::int64_t at = shared.runBytes[0];
        std::vector<std::uint8_t> buffer(1 << 20);
        for (std::size_t run = 1; run < runs && !shared.stop; ++run)
            for (std::int64_t from = 0; from < shared.runBytes[run];) {
                const std::size_t n = std::size_t(std::min<std::int64_t>(std::int64_t(buffer.size()),
                                                                         shared.runBytes[run] - from));
                if (!ReadAt(shared.fds[run], buffer.data(), n, from) || !WriteAt(job.fd, buffer.data(), n, at)) {
                    shared.Fail(std::string("cannot write the output (") + std::strerror(errno) + ")");
                    break;
                }
                from += std::int64_t(n);
                at += std::int64_t(n);
            }
        shared.outputBytes = at;
    }
    SegmentOutcome outcome;
    outcome.runsDisagreed = shared.disagreed;
    outcome.runs = int(runs);
    outcome.error = shared.error;
    outcome.ok = !shared.stop;
    outcome.bytes = shared.outputBytes;
    return outcome;
}
