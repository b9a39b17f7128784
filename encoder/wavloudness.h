#pragma once
// A WAV file's loudness as it stands (its own channels and rate), read by our own WAV
// code without FFmpeg: the window's hint measures with it.

#include "loudness.h"

#include <atomic>
#include <string>

struct WavLoudness {
    LoudnessReading reading;
    std::string error;          // empty when measured
};

// `cancel`, when set from another thread, ends the reading early with an error.
WavLoudness MeasureWavFile(const std::string& path, const std::atomic<bool>* cancel = nullptr);
