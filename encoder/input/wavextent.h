#pragma once
// Where the audio of a WAV file begins and ends, from its RIFF chunks, and
// the bytes of its format chunk. Reads only chunk headers, never the audio.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct WavExtent {
    std::int64_t dataOffset = 0;   // first byte of the sample data
    std::int64_t audioEnd = 0;     // one past the last byte of audio to read
    std::uint64_t declaredSize = 0; // the data chunk's size as written
    std::int64_t fileSize = 0;
    bool cutShort = false;         // the file ends before the size its data chunk declares
    bool lengthUnknown = false;    // its data size is 0 or FFFFFFFF, as written while still recording
};

struct WavExtentResult {
    WavExtent extent;
    std::vector<unsigned char> fmt; // the format chunk's body
    bool bigEndian = false;         // RIFX
    std::string error;              // "not a WAV file", ...; empty on success
};

// Reads `size` bytes at `offset`; false when they are not all there.
using ReadBytes = std::function<bool(std::int64_t offset, unsigned char* buffer, std::size_t size)>;

// With readToEof the audio runs to the end of the file unless the declared
// data is followed by well-formed chunks (LIST, id3, ...) reaching the end of
// the file: then those are metadata and the audio ends where declared. A data
// size of 0 (not known when written) runs to the end of the file unless
// well-formed chunks follow at once.
WavExtentResult FindWavExtentIn(const ReadBytes& read, std::int64_t fileSize, bool readToEof);

// The same for a file; folders, pipes and devices are refused.
WavExtentResult FindWavExtent(const std::string& path, bool readToEof);
