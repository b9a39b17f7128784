/*
 * Measures the loudness of a file's audio by decoding it from start to end. MeasureMediaFile opens
 * the file and the decoder, feeds packets of one stream through it, has ToPlanes turn each frame
 * into floats per channel and passes them to a LoudnessMeter. The meter is set up once from the
 * decoder's channels and rate, so later frames must have the same number of channels. A reading is
 * set only after the whole file went through; otherwise the result carries an error text.
 */
#include "media/medialoudness.h"

#include "ffmpeg/medialibrary.h"
#include "media/regularfile.h"
#include "util/nativenames.h"

#include <vector>

namespace {

// One decoded sample as -1..1, whatever the decoder's format; false for a format not listed.
bool ToPlanes(const AVFrame& frame, int channels, std::vector<std::vector<float>>& planes)
{
    const auto format = AVSampleFormat(frame.format);
    const std::size_t n = std::size_t(frame.nb_samples);
    for (auto& plane : planes)
        plane.resize(n);
    // FFmpeg lists the planar formats from U8P to DBLP in the same order as the packed ones, so
    // subtracting U8P gives the packed twin: S16P becomes S16. The 64-bit integer formats lie
    // outside this range and end in the default below.
    const bool planar = format >= AV_SAMPLE_FMT_U8P && format <= AV_SAMPLE_FMT_DBLP;
    const AVSampleFormat packed = planar ? AVSampleFormat(format - AV_SAMPLE_FMT_U8P) : format;
    for (int c = 0; c < channels; ++c) {
        // Planar frames keep a buffer per channel, packed ones a single interleaved buffer. For
        // channel 1 of packed stereo, `first` is 1 and `step` 2, so samples 1, 3, 5 are read.
        // extended_data also covers frames with more channels than the fixed data array holds.
        const uint8_t* base = planar ? frame.extended_data[c] : frame.extended_data[0];
        const std::size_t step = planar ? 1 : std::size_t(channels);
        const std::size_t first = planar ? 0 : std::size_t(c);
        float* out = planes[std::size_t(c)].data();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = first + i * step;
            switch (packed) {
            // Unsigned 8-bit samples have their silence at 128: 0 becomes -1 and 128 becomes 0.
            case AV_SAMPLE_FMT_U8: out[i] = (float(base[at]) - 128.0f) / 128.0f; break;
            case AV_SAMPLE_FMT_S16: out[i] = float(reinterpret_cast<const int16_t*>(base)[at]) / 32768.0f; break;
            // Divided as double, because a float cannot hold every 32-bit integer; rounding
            // happens once, at the end.
            case AV_SAMPLE_FMT_S32: out[i] = float(double(reinterpret_cast<const int32_t*>(base)[at]) / 2147483648.0); break;
            case AV_SAMPLE_FMT_FLT: out[i] = reinterpret_cast<const float*>(base)[at]; break;
            case AV_SAMPLE_FMT_DBL: out[i] = float(reinterpret_cast<const double*>(base)[at]); break;
            default: return false;
            }
        }
    }
    return true;
}

} // namespace

WavLoudness MeasureMediaFile(const QString& fileName, const std::atomic<bool>* cancel)
{
    WavLoudness result;
    const auto fail = [&result](const char* why) {
        // Gives back a copy of the result with the reason set and no reading taken.
        result.error = why;
        return result;
    };
    const MediaLibrary* av = MediaLibrary::Get(&result.error);
    if (!av)
        return result;
    if (!IsRegularFile(fileName))
        return fail("not a regular file");
    AVDictionary* options = nullptr;
    av->dictSet(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* opened = nullptr;
    const QByteArray url = "file:" + FileNameToBytes(fileName);
    const int rc = av->openInput(&opened, url.constData(), nullptr, &options);
    av->dictFree(&options);
    if (rc < 0)
        return fail("cannot be opened");
    const MediaPtr<AVFormatContext> file(opened, MediaDeleter{av});
    DiscardAllButAudio(opened);
    if (av->findStreamInfo(opened, nullptr) < 0)
        return fail("no stream information");
    // The encoder's own choice among several audio streams.
    const int best = av->findBestStream(opened, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (best < 0)
        return fail("no audio");
    // The other streams are discarded so that reading does not hand out packets nobody decodes.
    for (unsigned i = 0; i < opened->nb_streams; ++i)
        if (int(i) != best)
            opened->streams[i]->discard = AVDISCARD_ALL;
    const AVCodecParameters* parameters = opened->streams[best]->codecpar;
    const AVCodec* decoder = av->findDecoder(parameters->codec_id);
    if (!decoder)
        return fail("no decoder");
    const MediaPtr<AVCodecContext> codec(av->allocContext(decoder), MediaDeleter{av});
    // The decoder needs the stream's parameters before it is opened; the order of the tests also
    // keeps a failed allocation from being used.
    if (!codec || av->parametersToContext(codec.get(), parameters) < 0 || av->openCodec(codec.get(), decoder, nullptr) < 0)
        return fail("the decoder cannot be opened");
    const int channels = codec->ch_layout.nb_channels;
    if (channels < 1 || codec->sample_rate < 1)
        return fail("no channels or no rate");
    // The mask is a valid member of the layout only in native order; for other orders 0 is passed
    // and just the channel count is known.
    const std::uint64_t mask = codec->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? codec->ch_layout.u.mask : 0;
    LoudnessMeter meter(SpeakerBitsFor(channels, mask), codec->sample_rate);

    const MediaPtr<AVPacket> packet(av->packetAlloc(), MediaDeleter{av});
    const MediaPtr<AVFrame> frame(av->frameAlloc(), MediaDeleter{av});
    if (!packet || !frame)
        return fail("out of memory");
    std::vector<std::vector<float>> planes(static_cast<std::size_t>(channels));
    std::vector<const float*> pointers(static_cast<std::size_t>(channels));
    bool measured = false;
    const auto drain = [&]() {
        // Runs until the decoder has no more frames for now, as one packet may give none or
        // several. Emptying it each time leaves it ready for the next packet.
        while (av->receiveFrame(codec.get(), frame.get()) >= 0) {
            // A frame whose channels changed mid-stream is left out rather than misread.
            const bool taken = frame->ch_layout.nb_channels == channels && ToPlanes(*frame, channels, planes);
            // Released only after ToPlanes has copied the samples, and for skipped frames as well.
            av->frameUnref(frame.get());
            if (!taken)
                continue;
            // Taken anew for each frame, since resizing the planes may have moved their storage.
            for (int c = 0; c < channels; ++c)
                pointers[std::size_t(c)] = planes[std::size_t(c)].data();
            meter.Add(pointers.data(), planes[0].size());
            measured = true;
        }
    };
    while (av->readFrame(opened, packet.get()) >= 0) {
        // Asked once per packet, so a long file stops soon after the request; a null `cancel`
        // means that it cannot be stopped.
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            av->packetUnref(packet.get());
            return fail("cancelled");
        }
        // Damaged packets are passed over, as the encoder passes them over.
        if (packet->stream_index == best && av->sendPacket(codec.get(), packet.get()) >= 0)
            drain();
        av->packetUnref(packet.get());
    }
    // A null packet tells the decoder that the input has ended, and it then hands out the frames
    // it was still holding back. Without this and the last drain the end of the audio could be
    // missing from the reading.
    av->sendPacket(codec.get(), nullptr);
    drain();
    // Nothing decoded (or only in a sample format not read here) is no silence.
    if (!measured)
        return fail("no audio decoded");
    result.reading = meter.Reading();
    return result;
}
