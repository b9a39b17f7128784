#pragma once
// Whether an input is read by our own WAV reader or decoded with FFmpeg.

#include <string>

// True for RIFF, RIFX, RF64 and BW64 WAVE files whatever their name, for any
// name ending in .wav, and for anything that cannot be opened as a regular file
// (the WAV reader reports why).
bool ReadAsWav(const std::string& path);
