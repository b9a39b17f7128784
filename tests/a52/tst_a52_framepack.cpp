// The packer on its own: frame sizes, the CRC, and hand-made frames that
// FFmpeg's decoder must accept with its checks on.

#include "a52decode.h"
#include "crc.h"
#include "framepack.h"

#include <QTest>

namespace {

// A frame with flat exponents and SNR offsets of zero, which makes every bap
// zero: all syntax, no mantissas, decodes to silence.
a52::Frame SilentFrame(int fscod, int kbpsIndex, int acmod, bool lfe)
{
    a52::Frame f;
    f.bsi.fscod = fscod;
    f.bsi.frmsizecod = 2 * kbpsIndex;
    f.bsi.acmod = acmod;
    f.bsi.lfeon = lfe;
    for (int b = 0; b < a52::kAudioBlocks; ++b) {
        a52::AudioBlock& block = f.blocks[std::size_t(b)];
        const bool first = b == 0;
        block.cplstre = first;
        block.rematstr = first;
        block.baie = first;
        block.snroffste = first;
        block.csnroffst = 0;
        block.dithflag.fill(false);        // else bap 0 decodes as noise
        for (int ch = 0; ch < f.bsi.Channels(); ++ch) {
            a52::ChannelBlock& c = block.channels[std::size_t(ch)];
            c.expstr = first ? 1 : 0;
            c.chbwcod = 36;
            c.fsnroffst = 0;
            c.exps.fill(12);
        }
    }
    return f;
}

std::vector<std::uint8_t> Pack(const a52::Frame& f)
{
    std::vector<std::uint8_t> bytes(std::size_t(a52::FrameBytes(f.bsi.fscod, f.bsi.frmsizecod)));
    if (!a52::PackFrame(f, bytes))
        bytes.clear();
    return bytes;
}

} // namespace

class TestFramePack : public QObject {
    Q_OBJECT

private slots:
    void crcOfTheCheckString();
    void frameSizes_data();
    void frameSizes();
    void handMadeFramesDecode_data();
    void handMadeFramesDecode();
    void corruptionIsCaught_data();
    void corruptionIsCaught();
};

// CRC-16 with this generator, zero start, no reflection, over "123456789".
void TestFramePack::crcOfTheCheckString()
{
    const std::string text = "123456789";
    QCOMPARE(a52::Crc16({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}), std::uint16_t(0xFEE8));
}

void TestFramePack::frameSizes_data()
{
    QTest::addColumn<int>("fscod");
    QTest::addColumn<int>("frmsizecod");
    QTest::addColumn<int>("words");   // as the standard's frame size table prints them
    QTest::newRow("32 kbit/s 48 kHz") << 0 << 0 << 64;
    QTest::newRow("32 kbit/s 44.1 kHz") << 1 << 0 << 69;
    QTest::newRow("32 kbit/s 44.1 kHz padded") << 1 << 1 << 70;
    QTest::newRow("32 kbit/s 32 kHz") << 2 << 0 << 96;
    QTest::newRow("192 kbit/s 44.1 kHz") << 1 << 20 << 417;
    QTest::newRow("448 kbit/s 48 kHz") << 0 << 30 << 896;
    QTest::newRow("448 kbit/s 44.1 kHz padded") << 1 << 31 << 976;
    QTest::newRow("640 kbit/s 44.1 kHz") << 1 << 36 << 1393;
    QTest::newRow("640 kbit/s 32 kHz") << 2 << 37 << 1920;
}

void TestFramePack::frameSizes()
{
    QFETCH(int, fscod);
    QFETCH(int, frmsizecod);
    QFETCH(int, words);
    QCOMPARE(a52::FrameBytes(fscod, frmsizecod), 2 * words);
}

void TestFramePack::handMadeFramesDecode_data()
{
    QTest::addColumn<int>("fscod");
    QTest::addColumn<int>("acmod");
    QTest::addColumn<bool>("lfe");
    QTest::addColumn<QString>("extras");
    const char* names[] = {"1+1", "1/0", "2/0", "3/0", "2/1", "3/1", "2/2", "3/2"};
    for (int acmod = 0; acmod < 8; ++acmod)
        for (const bool lfe : {false, true})
            QTest::addRow("%s%s", names[acmod], lfe ? " + LFE" : "") << acmod % 3 << acmod << lfe << QString();
    QTest::newRow("3/2 + LFE, xbsi1 and xbsi2") << 0 << 7 << true << "xbsi1 xbsi2";
    QTest::newRow("2/0, xbsi2, dsurmod, compr") << 1 << 2 << false << "xbsi2 compr";
    QTest::newRow("1+1, both compr and dynrng") << 0 << 0 << false << "compr dynrng";
    QTest::newRow("3/2, dynrng, no copyright") << 2 << 7 << false << "dynrng";
}

void TestFramePack::handMadeFramesDecode()
{
    QFETCH(int, fscod);
    QFETCH(int, acmod);
    QFETCH(bool, lfe);
    QFETCH(QString, extras);

    std::vector<std::uint8_t> stream;
    for (int frame = 0; frame < 3; ++frame) {
        a52::Frame f = SilentFrame(fscod, 10, acmod, lfe);
        f.bsi.frmsizecod |= fscod == 1 ? frame & 1 : 0;
        f.bsi.dialnorm = 27;
        f.bsi.dialnorm2 = 20;
        f.bsi.cmixlev = 1;
        f.bsi.surmixlev = 2;
        f.bsi.dsurmod = 2;
        if (extras.contains("xbsi1"))
            f.bsi.xbsi1 = a52::ExtendedBsi1{2, 1, 5, 7, 6};
        if (extras.contains("xbsi2"))
            f.bsi.xbsi2 = a52::ExtendedBsi2{1, 2, 1};
        if (extras.contains("compr")) {
            f.bsi.compr = 0x40;
            f.bsi.compr2 = 0x20;
        }
        if (extras.contains("dynrng"))
            for (auto& block : f.blocks) {
                block.dynrng = 0x10;
                block.dynrng2 = 0xF0;
            }
        const auto bytes = Pack(f);
        QVERIFY(!bytes.empty());
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    const ReferenceDecode decoded = DecodeReference(stream);
    QVERIFY2(decoded.complaints.empty(), decoded.complaints.c_str());
    const int channels = a52::kFullChannels[std::size_t(acmod)] + (lfe ? 1 : 0);
    QCOMPARE(int(decoded.channels.size()), channels);
    QCOMPARE(decoded.sampleRate, a52::kSampleRates[std::size_t(fscod)]);
    QCOMPARE(decoded.channels[0].size(), std::size_t(3 * 1536));
    for (const auto& channel : decoded.channels)
        for (const float v : channel)
            QCOMPARE(v, 0.0f);
}

void TestFramePack::corruptionIsCaught_data()
{
    QTest::addColumn<double>("where");   // fraction of the frame
    QTest::newRow("in the first 5/8 (crc1)") << 0.3;
    QTest::newRow("in the last 3/8 (crc2)") << 0.8;
}

// The decoder checks both CRCs, so a flipped bit anywhere must be reported.
void TestFramePack::corruptionIsCaught()
{
    QFETCH(double, where);
    auto bytes = Pack(SilentFrame(0, 14, 7, true));
    QVERIFY(DecodeReference(bytes).complaints.empty());
    bytes[std::size_t(double(bytes.size()) * where)] ^= 0x10;
    QVERIFY(!DecodeReference(bytes).complaints.empty());
}

QTEST_GUILESS_MAIN(TestFramePack)
#include "tst_a52_framepack.moc"
