#pragma once
// The input opened: a WAV's extent and format read, or a decoder chosen for
// anything else, with what the run must be warned of.

#include "input/mediadecoder.h"
#include "input/wavextent.h"
#include "input/wavformat.h"

#include <optional>
#include <string>
#include <vector>

struct OpenedInput {
    InputFormat format;
    WavExtent extent;                  // a WAV's
    std::optional<MediaDecoder> media; // an input that is not WAV, decoded as it is encoded
    std::vector<std::string> warnings; // a WAV's (a decoder keeps its own)
    std::string error;                 // empty when it opened
};

// Fills `opened` (its decoder cannot move); its error says why it did not open.
void OpenInput(const std::string& path, bool readToEof, std::optional<int> track, OpenedInput& opened);
