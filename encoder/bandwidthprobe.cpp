#include "bandwidthprobe.h"

#include "ac3encoder.h"
#include "pcmsource.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

class Bits {
public:
    Bits(const std::uint8_t* data, int size) : data_(data), size_(size) {}
    unsigned Get(int n)
    {
        unsigned value = 0;
        for (int i = 0; i < n; ++i, ++pos_) {
            const int byte = pos_ >> 3;
            const unsigned bit = byte < size_ ? (data_[byte] >> (7 - (pos_ & 7))) & 1 : 0;
            value = value << 1 | bit;
        }
        return value;
    }
    void Skip(int n) { pos_ += n; }

private:
    const std::uint8_t* data_;
    int size_;
    int pos_ = 0;
};

constexpr int kFullChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};

// Last coded frequency bin + 1 of the first channel, from the first block.
std::optional<int> EndBin(const std::uint8_t* data, int size)
{
    Bits b(data, size);
    if (b.Get(16) != 0x0B77)
        return std::nullopt;
    b.Skip(16 + 2 + 6);                 // crc1, fscod, frmsizecod
    const unsigned bsid = b.Get(5);
    b.Skip(3);                          // bsmod
    const unsigned acmod = b.Get(3);
    if ((acmod & 1) && acmod != 1) b.Skip(2);
    if (acmod & 4) b.Skip(2);
    if (acmod == 2) b.Skip(2);
    const unsigned lfeon = b.Get(1);
    b.Skip(5);                          // dialnorm
    if (b.Get(1)) b.Skip(8);            // compr
    if (b.Get(1)) b.Skip(8);            // langcod
    if (b.Get(1)) b.Skip(7);            // audprodi
    if (acmod == 0) return std::nullopt;
    b.Skip(2);                          // copyrightb, origbs
    if (b.Get(1)) b.Skip(14);           // xbsi1 or timecod1
    if (b.Get(1)) b.Skip(14);           // xbsi2 or timecod2
    (void)bsid;
    if (b.Get(1)) b.Skip((int(b.Get(6)) + 1) * 8);

    const int nfchans = kFullChannels[acmod];
    b.Skip(nfchans);                    // blksw
    b.Skip(nfchans);                    // dithflag
    if (b.Get(1)) b.Skip(8);            // dynrng
    bool cplinu = false;
    std::vector<bool> chincpl(nfchans, false);
    int cplbegf = 0, cplendf = 0;
    if (b.Get(1)) {                     // cplstre
        cplinu = b.Get(1);
        if (cplinu) {
            for (int ch = 0; ch < nfchans; ++ch)
                chincpl[ch] = b.Get(1);
            bool phsflginu = false;
            if (acmod == 2) phsflginu = b.Get(1);
            cplbegf = int(b.Get(4));
            cplendf = int(b.Get(4));
            int ncplbnd = 3 + cplendf - cplbegf;
            for (int bnd = 1; bnd < 3 + cplendf - cplbegf; ++bnd)
                ncplbnd -= int(b.Get(1));
            bool anyCoords = false;
            for (int ch = 0; ch < nfchans; ++ch) {
                if (!chincpl[ch]) continue;
                if (b.Get(1)) {
                    anyCoords = true;
                    b.Skip(2 + ncplbnd * 8);
                }
            }
            if (acmod == 2 && phsflginu && anyCoords) b.Skip(ncplbnd);
        }
    }
    if (acmod == 2 && b.Get(1)) {       // rematstr
        const int bands = !cplinu ? 4 : cplbegf > 2 ? 4 : cplbegf > 0 ? 3 : 2;
        b.Skip(bands);
    }
    if (cplinu) b.Skip(2);              // cplexpstr
    std::vector<unsigned> chexpstr(nfchans);
    for (int ch = 0; ch < nfchans; ++ch)
        chexpstr[ch] = b.Get(2);
    if (lfeon) b.Skip(1);
    if (chincpl[0])
        return 37 + 12 * (cplendf + 3);
    if (chexpstr[0] == 0)
        return std::nullopt;
    return 73 + 3 * int(b.Get(6));
}

} // namespace

std::optional<double> EncodedBandwidthHz(const Ac3Settings& settings)
{
    Ac3Encoder encoder(settings);
    const AvPtr<AVFrame> frame = Ac3Encoder::SilentFrame(settings, 0);
    if (!encoder.Error().empty() || !frame)
        return std::nullopt;
    std::optional<int> bin;
    encoder.Encode(frame.get(), [&](std::span<const std::uint8_t> packet) {
        bin = EndBin(packet.data(), int(packet.size()));
        return true;
    });
    if (!bin)
        return std::nullopt;
    return double(*bin) * settings.sampleRate / 512.0;
}
