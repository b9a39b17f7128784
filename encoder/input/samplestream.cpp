/*
 * Passes samples from one producer to several readers through a ring, under one mutex. Sample
 * numbers count from the input's start and are never wrapped; the place in the ring is the number
 * modulo capacity_. The producer calls Start(), then Room() and Commit() in turn, then End(), and
 * may write up to capacity_ samples past the smallest entry of positions_. Readers take a segment,
 * read forward with Read() or View(), which move their entry on, and call Leave() when done.
 */
#include "input/samplestream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The largest value serves both lists: in positions_ it drops out of the minimum, and in
// waitingFor_ produced_ does not reach it.
constexpr std::int64_t kNoNeed = std::numeric_limits<std::int64_t>::max();

} // namespace

SampleStream::SampleStream(int readers, std::int64_t capacity, const SegmentPlan& plan)
    : readable_(std::size_t(readers)), waitingFor_(std::size_t(readers), kNoNeed), plan_(plan),
      capacity_(std::max<std::int64_t>(1, capacity)), positions_(std::size_t(readers) + 1, kNoNeed)
{
    // The extra entry stands for the next segment nobody has taken yet. At 0 it keeps the input's
    // start in the window until the first TakeSegment().
    positions_.back() = 0;
}

// Leaves out room_, on which the producer waits; Cancel() notifies that itself.
void SampleStream::WakeAll()
{
    more_.notify_all();
    for (auto& readable : readable_)
        readable.notify_all();
}

std::int64_t SampleStream::Oldest() const { return *std::min_element(positions_.begin(), positions_.end()); }

void SampleStream::Start(const InputFormat& format)
{
    std::lock_guard lock(mutex_);
    format_ = format;
    align_ = std::max(1, format.blockAlign);
    ring_.assign(std::size_t(capacity_ * align_), 0);
    more_.notify_all();
}

void SampleStream::ReadElsewhere(std::int64_t samples)
{
    std::lock_guard lock(mutex_);
    // With the full count known and ended_ set, Reaches() answers without waiting.
    produced_ = samples;
    ended_ = true;
    WakeAll();
}

void SampleStream::WakeServed()
{
    for (std::size_t r = 0; r < readable_.size(); ++r)
        if (waitingFor_[r] <= produced_) {
            waitingFor_[r] = kNoNeed; // woken once: it asks again if it must wait on
            readable_[r].notify_one();
        }
}

std::span<std::uint8_t> SampleStream::Room(std::int64_t most)
{
    std::unique_lock lock(mutex_);
    while (!cancelled_ && produced_ >= Oldest() + capacity_) {
        producerWaits_ = true;
        room_.wait(lock);
    }
    producerWaits_ = false;
    if (cancelled_ || most <= 0)
        return {};
    // Up to the oldest needed sample, and up to the ring's end. No reader needs these
    // places until they are committed, and the oldest needed sample only moves on.
    const std::int64_t at = produced_ % capacity_;
    // For a capacity of 1000, an oldest needed sample 300 and 1200 produced, the place is 200; 800
    // fit before the ring's end but just 100 before sample 300 would be overwritten, so at most
    // 100 are given.
    const std::int64_t n = std::min({most, Oldest() + capacity_ - produced_, capacity_ - at});
    return {ring_.data() + at * align_, std::size_t(n * align_)};
}

// Call it after the bytes are written, with no more than Room() gave: taking the lock is what
// makes them visible to the readers.
void SampleStream::Commit(std::int64_t count)
{
    std::lock_guard lock(mutex_);
    produced_ += count;
    WakeServed();
}

void SampleStream::End(const std::string& error, int exitCode)
{
    std::lock_guard lock(mutex_);
    // The first end counts: a later call cannot turn a finished input into a failed one or replace
    // the error.
    if (!ended_ && !error.empty()) {
        error_ = error;
        exitCode_ = exitCode;
    }
    ended_ = true;
    WakeAll();
}

std::optional<InputFormat> SampleStream::WaitForFormat()
{
    std::unique_lock lock(mutex_);
    more_.wait(lock, [&] { return cancelled_ || ended_ || format_; });
    return cancelled_ ? std::nullopt : format_;
}

std::int64_t SampleStream::TakeSegment(int reader)
{
    std::lock_guard lock(mutex_);
    const std::int64_t segment = nextSegment_++;
    // The reader takes over the place the last entry held, in the same locked step that moves that
    // entry on, so the priming is never unprotected. With segments of 1000 and a priming of 100,
    // segment 0 starts at 0, segment 2 at 1900, and the last entry then moves to 2900.
    positions_[std::size_t(reader)] = std::max<std::int64_t>(0, segment * plan_.samples - plan_.primingSamples);
    positions_.back() = std::max<std::int64_t>(0, nextSegment_ * plan_.samples - plan_.primingSamples);
    room_.notify_one();
    return segment;
}

void SampleStream::ReadWhole(int reader)
{
    std::lock_guard lock(mutex_);
    positions_[std::size_t(reader)] = 0;
}

bool SampleStream::Reaches(int reader, std::int64_t sample)
{
    std::unique_lock lock(mutex_);
    while (!cancelled_ && !ended_ && produced_ <= sample) {
        // Set anew on each pass, because WakeServed() clears it when it wakes the reader.
        waitingFor_[std::size_t(reader)] = sample + 1;
        readable_[std::size_t(reader)].wait(lock);
    }
    waitingFor_[std::size_t(reader)] = kNoNeed;
    return !cancelled_ && error_.empty() && produced_ > sample;
}

std::int64_t SampleStream::Available(std::unique_lock<std::mutex>& lock, int reader, std::int64_t from,
                                     std::int64_t count)
{
    // A whole read's worth at once, so that the reader wakes a few times a segment.
    while (!cancelled_ && !ended_ && produced_ < from + count) {
        waitingFor_[std::size_t(reader)] = from + count;
        readable_[std::size_t(reader)].wait(lock);
    }
    waitingFor_[std::size_t(reader)] = kNoNeed;
    // An error counts at once, even if the samples asked for had already arrived.
    if (cancelled_ || !error_.empty())
        return -1;
    if (produced_ <= from)
        return 0;
    // Samples the window has dropped are a fault of the caller: never read stale ones.
    if (from < positions_[std::size_t(reader)] || from < produced_ - capacity_) {
        error_ = "the samples were read out of order";
        return -1;
    }
    // Less than `count` after the input has ended.
    return std::min(count, produced_ - from);
}

std::int64_t SampleStream::Read(int reader, std::int64_t from, std::int64_t count, std::uint8_t* out)
{
    std::unique_lock lock(mutex_);
    const std::int64_t n = Available(lock, reader, from, count);
    if (n <= 0)
        return n;
    // The reader's place holds these samples in the window while they are copied.
    lock.unlock();
    for (std::int64_t done = 0; done < n;) {
        const std::int64_t at = (from + done) % capacity_;
        const std::int64_t piece = std::min(n - done, capacity_ - at);
        std::memcpy(out + done * align_, ring_.data() + at * align_, std::size_t(piece * align_));
        done += piece;
    }
    lock.lock();
    // Moved on after the copy; any earlier and the producer could overwrite samples still being
    // copied.
    positions_[std::size_t(reader)] = from + n;
    if (producerWaits_)
        room_.notify_one();
    return n;
}

std::int64_t SampleStream::View(int reader, std::int64_t from, std::int64_t count,
                                std::span<const std::uint8_t> (&pieces)[2])
{
    pieces[0] = pieces[1] = {};
    std::unique_lock lock(mutex_);
    const std::int64_t n = Available(lock, reader, from, count);
    if (n <= 0)
        return n;
    // What came before is free; these stay until the reader moves on.
    positions_[std::size_t(reader)] = from;
    if (producerWaits_)
        room_.notify_one();
    const std::int64_t at = from % capacity_;
    // In a ring of 1000, 120 samples from 950 on give pieces of 50 and 70.
    const std::int64_t first = std::min(n, capacity_ - at);
    pieces[0] = {ring_.data() + at * align_, std::size_t(first * align_)};
    pieces[1] = {ring_.data(), std::size_t((n - first) * align_)};
    return n;
}

void SampleStream::Leave(int reader)
{
    std::lock_guard lock(mutex_);
    positions_[std::size_t(reader)] = kNoNeed;
    room_.notify_one();
}

// Keeps an earlier error, so that the cause is not hidden by "cancelled".
void SampleStream::Cancel()
{
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (error_.empty())
        error_ = "cancelled";
    WakeAll();
    room_.notify_all();
}

std::string SampleStream::Error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

int SampleStream::ExitCode() const
{
    std::lock_guard lock(mutex_);
    return exitCode_;
}

std::int64_t SampleStream::Produced() const
{
    std::lock_guard lock(mutex_);
    return produced_;
}

bool SampleStream::Ended() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}
