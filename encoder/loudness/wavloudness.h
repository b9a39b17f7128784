#pragma once
// A WAV file's loudness as it stands (its own channels and rate), read by our own WAV
// code without FFmpeg: the window's hint measures with it.

#include "loudness/loudness.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct WavLoudness {
    LoudnessReading reading;
    std::string error;          // empty when measured
};

// Where each channel stands for the meter: the mask when it names every channel (WAV and
// FFmpeg number them alike), else the usual arrangement for the count (mono in the centre,
// 4 as quad, 6 as 5.1, 8 as 7.1).
std::vector<int> SpeakerBitsFor(int channels, std::uint64_t mask);

// `cancel`, when set from another thread, ends the reading early with an error.
WavLoudness MeasureWavFile(const std::string& path, const std::atomic<bool>* cancel = nullptr);
