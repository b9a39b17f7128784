/*
 * Changes the dialogue level in frames that are already written. SetStreamDialnorm reads the file
 * in chunks and finds each frame by the size in its header; SetFrameDialnorm walks that header bit
 * by bit to the level, overwrites it and has the check words computed again. No frame changes its
 * size, so each chunk goes back to the offset it came from.
 */
#include "run/dialnormpatch.h"

#include "a52/crc.h"
#include "a52/framepack.h"
#include "output/outputfile.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Bits of a frame, read and written from a bit position on.
struct Bits {
    std::span<std::uint8_t> bytes;
    std::size_t at = 0;

    std::uint32_t Get(int n)
    {
        std::uint32_t v = 0;
        // The highest bit comes first: position 40 is the top bit of byte 5.
        for (int i = 0; i < n; ++i, ++at)
            v = v << 1 | std::uint32_t(bytes[at / 8] >> (7 - at % 8) & 1);
        return v;
    }
    void Put(int n, std::uint32_t v)
    {
        for (int i = n - 1; i >= 0; --i, ++at) {
            const auto mask = std::uint8_t(0x80 >> (at % 8));
            // Touches one bit at a time, so neighbouring fields that share the byte keep their
            // values.
            bytes[at / 8] = std::uint8_t(v >> i & 1 ? bytes[at / 8] | mask : bytes[at / 8] & ~mask);
        }
    }
};

// The frame's size from its header, 0 when it is none.
int FrameSize(std::span<const std::uint8_t> header)
{
    // Five bytes are enough: the sync word, two bytes of checksum and the byte with the rate and
    // size codes.
    if (header.size() < 5 || header[0] != 0x0B || header[1] != 0x77)
        return 0;
    const int fscod = header[4] >> 6;
    const int frmsizecod = header[4] & 0x3F;
    if (fscod > 2 || frmsizecod >= 38)
        return 0;
    return a52::FrameBytes(fscod, frmsizecod);
}

} // namespace

bool SetFrameDialnorm(std::span<std::uint8_t> frame, int dialnorm, int dialnorm2)
{
    // The span must be exactly one frame, because the check words are computed over all of it.
    const int size = FrameSize(frame);
    if (size == 0 || std::size_t(size) != frame.size())
        return false;
    Bits bits{frame, 40};
    const std::uint32_t bsid = bits.Get(5);
    if (bsid != 6 && bsid != 8)
        return false;
    bits.Get(3); // bsmod
    const auto acmod = int(bits.Get(3));
    // Optional fields shift the level: a centre mix level in modes 3, 5 and 7, a surround one from
    // 4 on, a surround flag in 2. In mode 7 the level therefore starts at bit 40 + 5 + 3 + 3 + 2 +
    // 2 + 1 = 56.
    if ((acmod & 1) && acmod != 1)
        bits.Get(2);
    if (acmod & 4)
        bits.Get(2);
    if (acmod == 2)
        bits.Get(2);
    bits.Get(1); // lfeon
    auto programme = [&](int value) {
        bits.Put(5, std::uint32_t(value));
        // Each flag says whether its field follows. They must be stepped over because in 1+1 the
        // second programme's level comes after them.
        if (bits.Get(1))
            bits.Get(8);                        // compr
        if (bits.Get(1))
            bits.Get(8);                        // langcod
        if (bits.Get(1))
            bits.Get(7);                        // mixlevel, roomtyp
    };
    programme(dialnorm);
    if (acmod == 0)
        programme(dialnorm2);
    a52::WriteFrameCrcs(frame);
    return true;
}

bool SetStreamDialnorm(int fd, std::int64_t bytes, int dialnorm, int dialnorm2, std::string& error)
{
    // About a second of frames at a time, read back, changed and written in place.
    std::vector<std::uint8_t> buffer(1 << 20);
    for (std::int64_t at = 0; at < bytes;) {
        const auto n = std::size_t(std::min<std::int64_t>(std::int64_t(buffer.size()), bytes - at));
        if (!ReadAt(fd, buffer.data(), n, at)) {
            error = std::string("cannot read back the output (") + std::strerror(errno) + ")";
            return false;
        }
        std::size_t done = 0;
        while (done + 5 <= n) {
            const int size = FrameSize(std::span(buffer).subspan(done, 5));
            if (size == 0) {
                error = "cannot set the dialogue level: the output holds no frame at byte " +
                        std::to_string(at + std::int64_t(done));
                return false;
            }
            // A frame cut by the end of the chunk is left alone; the next chunk starts with it, as
            // `at` moves only by `done`.
            if (done + std::size_t(size) > n)
                break;
            SetFrameDialnorm(std::span(buffer).subspan(done, std::size_t(size)), dialnorm, dialnorm2);
            done += std::size_t(size);
        }
        // Without this stop an incomplete last frame would be read again at the same offset
        // forever.
        if (done == 0) {
            error = "cannot set the dialogue level: the output ends within a frame";
            return false;
        }
        if (!WriteAt(fd, buffer.data(), done, at)) {
            error = std::string("cannot write the output (") + std::strerror(errno) + ")";
            return false;
        }
        at += std::int64_t(done);
    }
    return true;
}
