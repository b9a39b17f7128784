#pragma once
// A decode judged by both ear models at once, for the benchmark scripts.

#include "decodedpcm.h"

namespace quality {

// One line: delay (samples), the coder's bandwidth (kHz, CodedBandwidthKhz), SNR (dB), RDF (%), the FFT model's Total
// NMR in long and in 5 ms frames (dB), the gammatone model's NMR (dB), then per channel in the
// file's order: the FFT model's NMR, the gammatone model's NMR and the channel's bandwidth. The
// LFE is judged below 400 Hz and left out of the whole.
void PrintJudgement(const Pcm& reference, const Pcm& decoded, int rate);

} // namespace quality
