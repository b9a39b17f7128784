#pragma once
// The audio bandwidth the encoder picks by itself, for the bandwidth low-pass.

#include "ac3settings.h"

#include <optional>

// Encodes one frame of silence and reads the bandwidth of the first block.
std::optional<double> EncodedBandwidthHz(const Ac3Settings& settings);
