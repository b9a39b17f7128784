#pragma once
// Material for the ear-model benchmark that no part of the encoder was shaped by: instruments,
// clicks, applause, voices and 5.1 mixes, made from a seed (and, for the voices, a recording).

#include <string>

namespace quality {

// Writes `seconds` of one kind of material at 48 kHz as a float WAV. Kinds with a voice read
// it from speechRaw (mono, 48 kHz, 32-bit float). False if the kind is unknown or writing fails.
bool MakeMaterial(const std::string& kind, int seed, double seconds, const std::string& outWav,
                  const std::string& speechRaw);

std::string MaterialKinds();

} // namespace quality
