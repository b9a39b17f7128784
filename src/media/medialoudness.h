#pragma once
#include "loudness/wavloudness.h"

#include <QString>

#include <atomic>

// The loudness of a file that is not WAV, measured as MeasureWavFile measures a WAV: the stream
// the encoder would choose, decoded with libavcodec at its own rate and channels. `cancel`, set
// from another thread, ends the decoding early with an error.
WavLoudness MeasureMediaFile(const QString& fileName, const std::atomic<bool>* cancel = nullptr);
