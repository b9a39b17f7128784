#pragma once
// Where the audio of a WAV file begins and ends, from its RIFF chunks.

#include <cstdint>
#include <string>

struct WavExtent {
    std::int64_t dataOffset = 0;   // first byte of the sample data
    std::int64_t audioEnd = 0;     // one past the last byte of audio to read
    std::int64_t declaredSize = 0; // the data chunk's size as written
    std::int64_t fileSize = 0;
};

struct WavExtentResult {
    WavExtent extent;
    std::string error;             // "not a WAV file", ...; empty on success
};

// With readToEof the audio runs to the end of the file unless the declared
// data is followed by well-formed chunks (LIST, id3, ...) reaching the end of
// the file: then those are metadata and the audio ends where declared.
WavExtentResult FindWavExtent(const std::string& path, bool readToEof);
