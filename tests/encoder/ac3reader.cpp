#include "ac3reader.h"

#include <QFile>

#include <array>
#include <cstdint>

namespace {

constexpr std::array<int, 19> kBitRates = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
                                           192, 224, 256, 320, 384, 448, 512, 576, 640};
constexpr std::array<int, 3> kRates = {48000, 44100, 32000};

class BitReader {
public:
    BitReader(const QByteArray& bytes, qsizetype start, qsizetype size) : bytes_(bytes), start_(start), size_(size) {}
    int Get(int n)
    {
        int value = 0;
        for (int i = 0; i < n; ++i, ++pos_) {
            const qsizetype byte = pos_ >> 3;
            const int bit = byte < size_ ? (std::uint8_t(bytes_[start_ + byte]) >> (7 - (pos_ & 7))) & 1 : 0;
            value = value << 1 | bit;
        }
        return value;
    }
    bool Flag() { return Get(1) != 0; }
    void Skip(int n) { pos_ += n; }

private:
    const QByteArray& bytes_;
    qsizetype start_;
    qsizetype size_;
    qsizetype pos_ = 0;
};

// CRC-16, generator x^16 + x^15 + x^2 + 1, bit by bit: a region that ends
// with (or, for crc1, starts after the sync word with) its check gives zero.
std::uint16_t Crc16(const QByteArray& bytes, qsizetype from, qsizetype to)
{
    std::uint32_t crc = 0;
    for (qsizetype i = from; i < to; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            const std::uint32_t in = (std::uint8_t(bytes[i]) >> bit) & 1;
            const std::uint32_t top = (crc >> 15) & 1;
            crc = (crc << 1) & 0xFFFF;
            if (top ^ in)
                crc ^= 0x8005;
        }
    return std::uint16_t(crc);
}

int FrameWords(int fscod, int frmsizecod)
{
    const int kbps = kBitRates[frmsizecod / 2];
    switch (fscod) {
    case 0: return kbps * 2;
    case 1: return kbps * 1536 * 1000 / (44100 * 16) + (frmsizecod & 1);
    default: return kbps * 3;
    }
}

void ReadBsiAndFirstBlock(BitReader& b, Ac3Frame& f)
{
    f.bsid = b.Get(5);
    f.bsmod = b.Get(3);
    f.acmod = b.Get(3);
    if ((f.acmod & 1) && f.acmod != 1) f.cmixlev = b.Get(2);
    if (f.acmod & 4) f.surmixlev = b.Get(2);
    if (f.acmod == 2) f.dsurmod = b.Get(2);
    f.lfeon = b.Get(1);
    f.dialnorm = b.Get(5);
    if (b.Flag()) f.compr = b.Get(8);
    if (b.Flag()) b.Skip(8);                 // langcod
    if (b.Flag()) b.Skip(7);                 // mixlevel, roomtyp
    if (f.acmod == 0) {                      // second mono channel's copies
        f.dialnorm2 = b.Get(5);
        if (b.Flag()) b.Skip(8);
        if (b.Flag()) b.Skip(8);
        if (b.Flag()) b.Skip(7);
    }
    b.Skip(2);                               // copyrightb, origbs
    if (f.bsid == 6) {
        if (b.Flag()) {
            f.dmixmod = b.Get(2);
            f.ltrtcmixlev = b.Get(3);
            f.ltrtsurmixlev = b.Get(3);
            f.lorocmixlev = b.Get(3);
            f.lorosurmixlev = b.Get(3);
        }
        if (b.Flag()) {
            f.dsurexmod = b.Get(2);
            f.dheadphonmod = b.Get(2);
            f.adconvtyp = b.Get(1);
            b.Skip(9);                       // xbsi2
        }
    } else {
        if (b.Flag()) b.Skip(14);            // timecod1
        if (b.Flag()) b.Skip(14);            // timecod2
    }
    if (b.Flag()) b.Skip((b.Get(6) + 1) * 8); // addbsi

    const int nfchans = FullBandwidthChannels(f.acmod);
    for (int ch = 0; ch < nfchans; ++ch)
        f.anyBlockSwitch = b.Flag() || f.anyBlockSwitch;
    b.Skip(nfchans);                         // dithflag
    if (b.Flag()) f.dynrng = b.Get(8);
    if (f.acmod == 0 && b.Flag()) b.Skip(8);
    std::vector<bool> chincpl(nfchans, false);
    int cplbegf = 0;
    if (b.Flag()) {                          // cplstre
        f.cplinu = b.Flag();
        if (f.cplinu) {
            for (int ch = 0; ch < nfchans; ++ch)
                chincpl[ch] = b.Flag();
            const bool phsflginu = f.acmod == 2 && b.Flag();
            cplbegf = b.Get(4);
            const int cplendf = b.Get(4);
            int ncplbnd = 3 + cplendf - cplbegf;
            for (int bnd = 1; bnd < 3 + cplendf - cplbegf; ++bnd)
                ncplbnd -= b.Get(1);
            bool coords = false;
            for (int ch = 0; ch < nfchans; ++ch)
                if (chincpl[ch] && b.Flag()) {
                    coords = true;
                    b.Skip(2 + 8 * ncplbnd);
                }
            if (phsflginu && coords)
                b.Skip(ncplbnd);
        }
    }
    if (f.acmod == 2) {
        f.rematstr = b.Get(1);
        if (*f.rematstr)
            f.rematflg = b.Get(!f.cplinu || cplbegf > 2 ? 4 : cplbegf > 0 ? 3 : 2);
    }
    if (f.cplinu) b.Skip(2);
    std::vector<int> chexpstr(nfchans);
    for (int ch = 0; ch < nfchans; ++ch)
        chexpstr[ch] = b.Get(2);
    if (f.lfeon) b.Skip(1);
    for (int ch = 0; ch < nfchans; ++ch)
        if (chexpstr[ch] != 0 && !chincpl[ch])
            f.chbwcod.push_back(b.Get(6));
}

} // namespace

int FullBandwidthChannels(int acmod)
{
    constexpr std::array<int, 8> counts = {2, 1, 2, 3, 3, 4, 4, 5};
    return counts[acmod & 7];
}

Ac3Stream ReadAc3(const QByteArray& bytes)
{
    Ac3Stream stream;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const QString where = QStringLiteral("frame %1 at byte %2: ").arg(stream.frames.size()).arg(pos);
        if (bytes.size() - pos < 8) {
            stream.error = where + "truncated header";
            return stream;
        }
        BitReader b(bytes, pos, bytes.size() - pos);
        if (b.Get(16) != 0x0B77) {
            stream.error = where + "no sync word";
            return stream;
        }
        b.Skip(16);                           // crc1
        Ac3Frame f;
        f.fscod = b.Get(2);
        f.frmsizecod = b.Get(6);
        if (f.fscod == 3 || f.frmsizecod > 37) {
            stream.error = where + "reserved sample rate or frame size code";
            return stream;
        }
        f.sampleRate = kRates[f.fscod];
        f.bitRateKbps = kBitRates[f.frmsizecod / 2];
        f.bytes = 2 * FrameWords(f.fscod, f.frmsizecod);
        if (bytes.size() - pos < f.bytes) {
            stream.error = where + "truncated frame";
            return stream;
        }
        const int words = f.bytes / 2;
        const qsizetype crc1End = pos + 2 * (words / 2 + words / 8);
        if (Crc16(bytes, pos + 2, crc1End) != 0) {
            stream.error = where + "crc1 does not check";
            return stream;
        }
        if (Crc16(bytes, crc1End, pos + f.bytes) != 0) {
            stream.error = where + "crc2 does not check";
            return stream;
        }
        ReadBsiAndFirstBlock(b, f);
        stream.frames.push_back(f);
        pos += f.bytes;
    }
    return stream;
}

Ac3Stream ReadAc3File(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Ac3Stream stream;
        stream.error = "cannot open " + path;
        return stream;
    }
    return ReadAc3(file.readAll());
}
