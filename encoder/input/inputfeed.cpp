/*
 * Runs a MediaDecoder on a thread of its own, its sink taking room from the SampleStream and
 * committing the samples written there, until Decode ends the stream.
 */
#include "input/inputfeed.h"

// thread_ is declared last, so that share_ is set before Decode runs.
InputFeed::InputFeed(SampleStream& stream, MediaDecoder& decoder, int failExitCode, int decoderThreads)
    : stream_(stream), thread_(&InputFeed::Decode, this, std::ref(decoder), failExitCode, decoderThreads)
{
}

InputFeed::~InputFeed()
{
    // Cancel must come before join, which would otherwise wait for the whole input.
    if (thread_.joinable()) {
        stream_.Cancel();
        thread_.join();
    }
}

void InputFeed::Wait()
{
    if (thread_.joinable())
        thread_.join();
}

void InputFeed::Decode(MediaDecoder& decoder, int failExitCode, int decoderThreads)
{
    bool started = false;
    const MediaDecoder::SampleSink sink{[&](std::int64_t most) {
                                            // The format is asked for when the decoder first wants
                                            // room; a decode that fails earlier ends a stream
                                            // never started.
                                            if (!started) {
                                                stream_.Start(decoder.Format());
                                                started = true;
                                            }
                                            return stream_.Room(most);
                                        },
                                        [&](std::int64_t samples) { stream_.Commit(samples); }};
    const bool ok = decoder.DecodeTo(
        sink, [&](double share) { share_.store(share, std::memory_order_relaxed); }, decoderThreads);
    if (ok)
        share_.store(1.0, std::memory_order_relaxed);
    stream_.End(ok || decoder.Stopped() ? std::string() : decoder.Error(), failExitCode);
}
