// Feeds arbitrary files to the encoder's own WAV parsing: the chunk walk that
// finds the audio and the format chunk reading. Whatever the bytes, the audio
// must lie inside the file, a format that is accepted must make sense, and
// finding it must read chunk headers only, never the file's length in steps.
#include "input/wavextent.h"
#include "input/wavformat.h"
#include "run/samplerate.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "encoder_wav_fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool readToEof = data[0] & 1;
    const std::uint8_t* file = data + 1;
    const auto fileSize = std::int64_t(size - 1);
    int reads = 0;
    const ReadBytes read = [&](std::int64_t offset, unsigned char* buffer, std::size_t length) {
        ++reads;
        Check(offset >= 0, "read before the start of the file");
        Check(length <= 1024, "read of more than a header");
        if (offset > fileSize || std::int64_t(length) > fileSize - offset)
            return false;
        std::memcpy(buffer, file + offset, length);
        return true;
    };

    const WavExtentResult extent = FindWavExtentIn(read, fileSize, readToEof);
    Check(reads <= 4096 + 2 * 1000 + 8, "too many reads to find the audio");
    if (!extent.error.empty())
        return 0;
    const WavExtent& e = extent.extent;
    Check(e.dataOffset >= 20 && e.dataOffset <= fileSize, "data starts outside the file");
    Check(e.audioEnd >= e.dataOffset && e.audioEnd <= fileSize, "audio ends outside the file");
    Check(!extent.fmt.empty() && extent.fmt.size() <= 1024, "format chunk size");

    const InputFormatResult format = ParseWavFormat(extent.fmt, extent.bigEndian, e);
    if (!format.error.empty())
        return 0;
    const InputFormat& in = format.format;
    Check(in.channels >= 1 && in.blockAlign >= in.channels, "channels or block alignment");
    Check(in.sampleRate >= kMinInputRate && in.sampleRate <= kMaxInputRate, "sample rate out of range");
    Check(in.samples >= 0 && in.samples * in.blockAlign <= e.audioEnd - e.dataOffset, "more samples than bytes");
    const int rate = Ac3SampleRateFor(in.sampleRate);
    Check(rate == 32000 || rate == 44100 || rate == 48000, "not an AC-3 rate");
    return 0;
}
