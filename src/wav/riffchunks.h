#pragma once
#include <QtGlobal>
#include <array>
#include <cstring>
#include <functional>
#include <optional>

// The 8-byte header of a RIFF chunk: four identifier bytes and a little-endian size.
struct RiffChunkHeader {
    std::array<uchar, 8> Bytes{};

    bool Is(const char (&id)[5]) const { return std::memcmp(Bytes.data(), id, 4) == 0; }
    quint32 Size() const;
};

// How many chunk headers, counting the one right after "fmt ", are looked at for the data chunk.
constexpr int MaxChunksWalked = 16;

// Reads the chunk header at a file offset; false when the read fails.
using RiffChunkReader = std::function<bool(quint64 offset, RiffChunkHeader& header)>;

struct DataChunkSearch {
    bool ReadFailed = false;
    std::optional<quint32> DataSize; // empty when no "data" chunk was found
};

// Follows the chunk headers from `first` (read at offset `at`) to the "data" chunk. Each chunk
// is skipped by its size and its pad byte; a header is read only when all 8 of its bytes lie
// inside the file, and at most MaxChunksWalked headers are looked at.
DataChunkSearch FindDataChunk(quint64 at, const RiffChunkHeader& first, quint64 fileLength,
                              const RiffChunkReader& read);
