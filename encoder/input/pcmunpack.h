#pragma once
// WAV sample bytes as the resampler reads them: native byte order, 24-bit
// samples widened to 32 bits (scaled as 32-bit ones). The rest is
// libswresample's own conversion to float.

#include "input/wavformat.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <cstdint>
#include <span>
#include <vector>

// The interleaved sample format that UnpackSamples hands on for `format`.
AVSampleFormat UnpackedFormat(const InputFormat& format);

// `raw` holds whole sample frames as stored in the file. Returns the samples
// in UnpackedFormat(format): `raw` itself (byte order swapped in place when
// the file is big-endian) or, for 24-bit samples, `wide`.
const std::uint8_t* UnpackSamples(const InputFormat& format, std::span<std::uint8_t> raw,
                                  std::vector<std::int32_t>& wide);
