#include "input/batchdecoder.h"

#include "a52/crc.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace {

// Packets a batch holds at most: about 0.7 s of 48 kHz FLAC, a few hundred KB; a batch
// costs a few locks and wakes, so that many batches keep every decoder fed.
constexpr std::size_t kBatchPackets = 8;
constexpr std::size_t kBatchBytes = 256 * 1024;
// Batches a decoder, and a few more (one being read, one being taken): when the oldest batch's
// decoder is held up (it shares the cores with the frame workers), the others go on with later
// ones. With one a decoder and three more, the reader waited for an empty batch a third of the time.
constexpr int kBatchesPerDecoder = 2;
constexpr int kSpareBatches = 2;

struct Batch {
    std::vector<MediaPtr<AVPacket>> packets; // the first `count` hold this batch's
    std::size_t count = 0;
    std::vector<AvPtr<AVFrame>> frames;      // the first `decoded` hold its frames
    std::size_t decoded = 0;
    int damaged = 0;
    int error = 0;                           // an FFmpeg error that stops the decode
    bool done = false;
};

// One decoder: a context of its own, and the errors FFmpeg logs for it.
struct Decoder {
    MediaPtr<AVCodecContext> context;
    std::atomic<int> logged{0};
};

class Batches {
public:
    explicit Batches(int batches)
    {
        for (int i = 0; i < batches; ++i) {
            all_.push_back(std::make_unique<Batch>());
            free_.push_back(all_.back().get());
        }
    }

    // The reader's side: an empty batch (null once stopped), then handed on.
    Batch* Empty()
    {
        std::unique_lock lock(mutex_);
        while (!stop_ && free_.empty()) {
            readerWaits_ = true;
            emptied_.wait(lock);
        }
        readerWaits_ = false;
        if (stop_)
            return nullptr;
        Batch* batch = free_.front();
        free_.pop_front();
        return batch;
    }
    void Read(Batch* batch)
    {
        std::lock_guard lock(mutex_);
        batch->done = false;
        toDecode_.push_back(batch);
        inOrder_.push_back(batch);
        if (decodersWaiting_ > 0)
            toDecodeMore_.notify_one();
    }
    void End(int status)
    {
        std::lock_guard lock(mutex_);
        readStatus_ = status;
        readEnded_ = true;
        taken_.notify_one();
        toDecodeMore_.notify_all();
    }

    // A decoder's side: the next batch to decode (null once all are), then done.
    Batch* ToDecode()
    {
        std::unique_lock lock(mutex_);
        while (!stop_ && !readEnded_ && toDecode_.empty()) {
            ++decodersWaiting_;
            toDecodeMore_.wait(lock);
            --decodersWaiting_;
        }
        if (stop_ || toDecode_.empty())
            return nullptr;
        Batch* batch = toDecode_.front();
        toDecode_.pop_front();
        return batch;
    }
    void Decoded(Batch* batch)
    {
        std::lock_guard lock(mutex_);
        batch->done = true;
        if (takerWaits_ && inOrder_.front() == batch)
            taken_.notify_one();
    }

    // The caller's side: the batches in order once decoded (null after the last), each given back.
    Batch* Next()
    {
        std::unique_lock lock(mutex_);
        while (!stop_ && !(inOrder_.empty() ? readEnded_ : inOrder_.front()->done)) {
            takerWaits_ = true;
            taken_.wait(lock);
        }
        takerWaits_ = false;
        if (stop_ || inOrder_.empty())
            return nullptr;
        Batch* batch = inOrder_.front();
        inOrder_.pop_front();
        return batch;
    }
    void GiveBack(Batch* batch)
    {
        std::lock_guard lock(mutex_);
        free_.push_back(batch);
        if (readerWaits_)
            emptied_.notify_one();
    }
    int ReadStatus()
    {
        std::lock_guard lock(mutex_);
        return readStatus_;
    }

    void Stop()
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        emptied_.notify_all();
        toDecodeMore_.notify_all();
        taken_.notify_all();
    }

private:
    std::vector<std::unique_ptr<Batch>> all_;
    std::mutex mutex_;
    std::condition_variable emptied_, toDecodeMore_, taken_;
    std::deque<Batch*> free_, toDecode_, inOrder_;
    int decodersWaiting_ = 0;
    bool readerWaits_ = false, takerWaits_ = false;
    bool readEnded_ = false, stop_ = false;
    int readStatus_ = AVERROR_EOF;
};

// Reads batches until the stream ends. A batch's packets from its previous round are let
// go here, so that their memory is freed on the thread that took it.
void ReadBatches(const MediaLibrary* av, Batches& batches, const std::function<int(AVPacket*)>& read)
{
    for (;;) {
        Batch* batch = batches.Empty();
        if (!batch)
            return;
        for (std::size_t i = 0; i < batch->count; ++i)
            av->packetUnref(batch->packets[i].get());
        batch->count = 0;
        std::size_t bytes = 0;
        int status = 0;
        while (batch->count < kBatchPackets && bytes < kBatchBytes) {
            if (batch->count == batch->packets.size()) {
                MediaPtr<AVPacket> packet(av->packetAlloc(), MediaDeleter{av});
                if (!packet) {
                    status = AVERROR(ENOMEM);
                    break;
                }
                batch->packets.push_back(std::move(packet));
            }
            AVPacket* packet = batch->packets[batch->count].get();
            if ((status = read(packet)) < 0)
                break;
            bytes += std::size_t(std::max(0, packet->size));
            ++batch->count;
        }
        if (batch->count > 0)
            batches.Read(batch);
        else
            batches.GiveBack(batch);
        if (status < 0) {
            batches.End(status);
            return;
        }
    }
}

// A FLAC frame ends in the CRC-16 of all of it before (A/52's generator, zero start),
// so that the whole frame checks to zero. Checked here eight bytes at a step: FFmpeg's
// check went a byte at a time, a sixth of the decoders' time.
bool FrameChecksOut(const AVPacket& packet)
{
    return a52::Crc16(std::span(packet.data, std::size_t(std::max(0, packet.size)))) == 0;
}

// Decodes a batch's packets into its frames, counting the signs of damage.
void DecodeBatch(const MediaLibrary* av, Decoder& decoder, Batch& batch)
{
    batch.decoded = 0;
    batch.damaged = 0;
    batch.error = 0;
    AVCodecContext* context = decoder.context.get();
    for (std::size_t i = 0; i < batch.count && batch.error == 0; ++i) {
        // One damaged frame may both fail and be logged: the larger count stands.
        int signs = 0;
        const int loggedBefore = decoder.logged;
        const bool checksOut = FrameChecksOut(*batch.packets[i]);
        const int sent = av->sendPacket(context, batch.packets[i].get());
        if (sent == AVERROR(ENOMEM)) {
            batch.error = sent;
            break;
        }
        if (sent < 0 && sent != AVERROR(EAGAIN))
            ++signs;
        for (;;) {
            if (batch.decoded == batch.frames.size()) {
                AvPtr<AVFrame> frame(av_frame_alloc());
                if (!frame) {
                    batch.error = AVERROR(ENOMEM);
                    break;
                }
                batch.frames.push_back(std::move(frame));
            }
            AVFrame* frame = batch.frames[batch.decoded].get();
            const int got = av->receiveFrame(context, frame);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                break;
            if (got < 0) {
                ++signs;
                break;
            }
            if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
                ++signs;
            ++batch.decoded;
        }
        batch.damaged += std::max({signs, decoder.logged - loggedBefore, checksOut ? 0 : 1});
    }
}

} // namespace

bool FramesStandAlone(const MediaLibrary* av, const AVCodecParameters* parameters)
{
    // A FLAC frame carries its own header and reads nothing of the frames before it, and
    // the decoder holds no frame back: any decoder gives the same samples for it.
    const AVCodec* codec = av->findDecoder(parameters->codec_id);
    return parameters->codec_id == AV_CODEC_ID_FLAC && codec && !(codec->capabilities & AV_CODEC_CAP_DELAY);
}

BatchDecodeOutcome DecodeInBatches(const MediaLibrary* av, const AVCodecParameters* parameters, int decoders,
                                   const std::function<int(AVPacket*)>& read,
                                   const std::function<bool(AVFrame*)>& take)
{
    BatchDecodeOutcome outcome;
    const AVCodec* codec = av->findDecoder(parameters->codec_id);
    std::vector<std::unique_ptr<Decoder>> pool;
    for (int i = 0; i < std::max(1, decoders); ++i) {
        auto decoder = std::make_unique<Decoder>();
        decoder->context = MediaPtr<AVCodecContext>(av->allocContext(codec), MediaDeleter{av});
        if (!decoder->context) {
            outcome.error = "out of memory";
            return outcome;
        }
        AVCodecContext* context = decoder->context.get();
        int rc = av->parametersToContext(context, parameters);
        context->thread_count = 1;
        context->opaque = &decoder->logged;
        if (rc >= 0)
            rc = av->openCodec(context, codec, nullptr);
        if (rc < 0) {
            outcome.error = "cannot open the decoder";
            outcome.errorCode = rc;
            return outcome;
        }
        pool.push_back(std::move(decoder));
    }

    Batches batches(kBatchesPerDecoder * int(pool.size()) + kSpareBatches);
    std::vector<std::thread> threads;
    struct Joined {
        Batches& batches;
        std::vector<std::thread>& threads;
        ~Joined()
        {
            batches.Stop();
            for (std::thread& thread : threads)
                thread.join();
        }
    } joined{batches, threads};
    threads.emplace_back(ReadBatches, av, std::ref(batches), std::cref(read));
    for (auto& decoder : pool)
        threads.emplace_back([av, &batches, &decoder = *decoder] {
            while (Batch* batch = batches.ToDecode()) {
                DecodeBatch(av, decoder, *batch);
                batches.Decoded(batch);
            }
        });

    while (Batch* batch = batches.Next()) {
        outcome.damaged += batch->damaged;
        for (std::size_t i = 0; i < batch->decoded && !outcome.stopped; ++i)
            outcome.stopped = !take(batch->frames[i].get());
        for (std::size_t i = 0; i < batch->decoded; ++i)
            av_frame_unref(batch->frames[i].get());
        if (batch->error != 0) {
            outcome.error = batch->error == AVERROR(ENOMEM) ? "out of memory" : "the decoder failed";
            outcome.errorCode = batch->error;
        }
        batches.GiveBack(batch);
        if (outcome.stopped || !outcome.error.empty())
            return outcome;
    }
    outcome.readStatus = batches.ReadStatus();
    return outcome;
}
