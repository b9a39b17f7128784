#pragma once
// -dnorm auto: the programme's loudness as the encoder is given it (after remixing,
// resampling and filters), read beside the encode or, with gain words, before it.

#include "a52/frame.h"
#include "input/pcmsource.h"
#include "loudness/loudness.h"

#include <string>
#include <vector>

struct InputLoudness {
    std::vector<LoudnessReading> programmes; // one; two for 1+1, a channel each
    std::string error;
};

InputLoudness MeasureInputLoudness(const SourceConfig& source, bool dualMono);

// What the reading prints: "-18.3 LKFS, dialogue level 18" (1+1: both channels'), and
// warnings for silence and a short input.
std::string LoudnessLine(const InputLoudness& loudness);
std::vector<std::string> LoudnessWarnings(const InputLoudness& loudness);

// Writes the levels into the header fields: dialnorm, and dialnorm2 for 1+1.
void SetMeasuredDialnorm(const InputLoudness& loudness, a52::Bsi& bsi);
