#include "wav/riffchunks.h"

#include <QtEndian>

quint32 RiffChunkHeader::Size() const
{
    return qFromLittleEndian<quint32>(Bytes.data() + 4);
}

DataChunkSearch FindDataChunk(quint64 at, const RiffChunkHeader& first, quint64 fileLength,
                              const RiffChunkReader& read)
{
    RiffChunkHeader header = first;
    for (int looked = 1;; ++looked) {
        if (header.Is("data"))
            return {false, header.Size()};
        if (looked == MaxChunksWalked)
            return {};
        // Chunks of odd size are followed by a pad byte.
        at += 8 + quint64(header.Size()) + (header.Size() & 1u);
        if (at + 8 > fileLength)
            return {};
        if (!read(at, header))
            return {true, std::nullopt};
    }
}
