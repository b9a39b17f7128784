/*
 * Opens an input by one of two routes and leaves the outcome in the caller's result. A WAV is read
 * in two steps, first where its audio lies, then what its format is, and the first error ends the
 * opening. Anything else goes to a decoder built inside the result, whose error or format is then
 * copied out.
 */
#include "run/openinput.h"

#include "input/inputkind.h"

#include <cstdio>

namespace {

void OpenWav(const std::string& path, bool readToEof, OpenedInput& opened)
{
    const WavExtentResult found = FindWavExtent(path, readToEof);
    if (!found.error.empty()) {
        opened.error = found.error;
        return;
    }
    const InputFormatResult format = ParseWavFormat(found.fmt, found.bigEndian, found.extent);
    if (!format.error.empty()) {
        opened.error = format.error;
        return;
    }
    const InputFormat& in = opened.format = format.format;
    opened.extent = found.extent;
    if (in.samples == 0) {
        opened.error = "the WAV file holds no audio samples";
        return;
    }
    char text[200];
    if (found.extent.cutShort) {
        // The division drops a partial last block before the time is taken: 960,002 declared bytes
        // at 4 a block are 240,000 samples, 5.000 s at 48 kHz.
        const double promised = double(found.extent.declaredSize / std::uint64_t(in.blockAlign)) / in.sampleRate;
        std::snprintf(text, sizeof text,
                      "the file ends before its data chunk does: encoding the %.3f s there of the %.3f s it declares",
                      double(in.samples) / in.sampleRate, promised);
        opened.warnings.push_back(text);
    }
    // Unlike the errors above, this and a short file only add a warning, so the encode goes on.
    if (found.extent.lengthUnknown && found.extent.audioEnd > found.extent.dataOffset) {
        std::snprintf(text, sizeof text,
                      "the header gives no length (a recording still being written?): encoding the %.3f s "
                      "the file holds now",
                      double(in.samples) / in.sampleRate);
        opened.warnings.push_back(text);
    }
}

} // namespace

void OpenInput(const std::string& path, bool readToEof, std::optional<int> track, OpenedInput& opened)
{
    if (ReadAsWav(path))
        return OpenWav(path, readToEof, opened);
    opened.media.emplace(path, track);
    if (!opened.media->Error().empty())
        opened.error = opened.media->Error();
    else
        opened.format = opened.media->Format();
}
