// The bit allocation: its tables against the printed values, and its results
// against a plain transcription of the standard's procedure.
#include "bitalloc.h"
#include "bitalloc_tables.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace a52;
using namespace a52::tables;

namespace {

// ---- The standard's procedure, written out step by step in 16-bit words. ----
struct Reference {
    int fscod, sdcycod, fdcycod, sgaincod, dbpbcod, floorcod;

    static std::int16_t logadd(std::int16_t a, std::int16_t b) {
        const std::int16_t c = static_cast<std::int16_t>(a - b);
        const int address = std::min(std::abs(c) >> 1, 255);
        return static_cast<std::int16_t>(c >= 0 ? a + kLogAdd[address] : b + kLogAdd[address]);
    }
    static std::int16_t calc_lowcomp(std::int16_t a, std::int16_t b0, std::int16_t b1, int bin) {
        if (bin < 7) {
            if (b0 + 256 == b1) a = 384;
            else if (b0 > b1) a = static_cast<std::int16_t>(std::max(0, a - 64));
        } else if (bin < 20) {
            if (b0 + 256 == b1) a = 320;
            else if (b0 > b1) a = static_cast<std::int16_t>(std::max(0, a - 64));
        } else {
            a = static_cast<std::int16_t>(std::max(0, a - 128));
        }
        return a;
    }

    void run(const std::vector<std::uint8_t>& exp, int start, int end, int fgaincod, int snroffset,
             std::int16_t fastleak, std::int16_t slowleak, std::vector<std::uint8_t>& bap) const {
        const std::int16_t sdecay = kSlowDecay[sdcycod], fdecay = kFastDecay[fdcycod];
        const std::int16_t sgain = kSlowGain[sgaincod], dbknee = kDbPerBit[dbpbcod];
        const std::int16_t floor = kFloor[floorcod], fgain = kFastGain[fgaincod];
        std::int16_t lowcomp = 0;
        std::int16_t psd[256], bndpsd[50], excite[50], mask[50];
        int lastbin, begin;

        for (int bin = start; bin < end; bin++) psd[bin] = static_cast<std::int16_t>(3072 - (exp[bin] << 7));

        int j = start, k = kBinToBand[start];
        do {
            lastbin = std::min<int>(kBandStart[k] + kBandSize[k], end);
            bndpsd[k] = psd[j];
            j++;
            for (int i = j; i < lastbin; i++) {
                bndpsd[k] = logadd(bndpsd[k], psd[j]);
                j++;
            }
            k++;
        } while (end > lastbin);

        const int bndstrt = kBinToBand[start];
        const int bndend = kBinToBand[end - 1] + 1;
        if (bndstrt == 0) {
            lowcomp = calc_lowcomp(lowcomp, bndpsd[0], bndpsd[1], 0);
            excite[0] = static_cast<std::int16_t>(bndpsd[0] - fgain - lowcomp);
            lowcomp = calc_lowcomp(lowcomp, bndpsd[1], bndpsd[2], 1);
            excite[1] = static_cast<std::int16_t>(bndpsd[1] - fgain - lowcomp);
            begin = 7;
            for (int bin = 2; bin < 7; bin++) {
                if ((bndend != 7) || (bin != 6)) lowcomp = calc_lowcomp(lowcomp, bndpsd[bin], bndpsd[bin + 1], bin);
                fastleak = static_cast<std::int16_t>(bndpsd[bin] - fgain);
                slowleak = static_cast<std::int16_t>(bndpsd[bin] - sgain);
                excite[bin] = static_cast<std::int16_t>(fastleak - lowcomp);
                if ((bndend != 7) || (bin != 6)) {
                    if (bndpsd[bin] <= bndpsd[bin + 1]) {
                        begin = bin + 1;
                        break;
                    }
                }
            }
            for (int bin = begin; bin < std::min(bndend, 22); bin++) {
                if ((bndend != 7) || (bin != 6)) lowcomp = calc_lowcomp(lowcomp, bndpsd[bin], bndpsd[bin + 1], bin);
                fastleak = static_cast<std::int16_t>(fastleak - fdecay);
                fastleak = std::max<std::int16_t>(fastleak, static_cast<std::int16_t>(bndpsd[bin] - fgain));
                slowleak = static_cast<std::int16_t>(slowleak - sdecay);
                slowleak = std::max<std::int16_t>(slowleak, static_cast<std::int16_t>(bndpsd[bin] - sgain));
                excite[bin] = std::max<std::int16_t>(static_cast<std::int16_t>(fastleak - lowcomp), slowleak);
            }
            begin = 22;
        } else {
            begin = bndstrt;
        }
        for (int bin = begin; bin < bndend; bin++) {
            fastleak = static_cast<std::int16_t>(fastleak - fdecay);
            fastleak = std::max<std::int16_t>(fastleak, static_cast<std::int16_t>(bndpsd[bin] - fgain));
            slowleak = static_cast<std::int16_t>(slowleak - sdecay);
            slowleak = std::max<std::int16_t>(slowleak, static_cast<std::int16_t>(bndpsd[bin] - sgain));
            excite[bin] = std::max(fastleak, slowleak);
        }

        for (int bin = bndstrt; bin < bndend; bin++) {
            if (bndpsd[bin] < dbknee) excite[bin] = static_cast<std::int16_t>(excite[bin] + ((dbknee - bndpsd[bin]) >> 2));
            mask[bin] = std::max(excite[bin], kHearingThreshold[fscod][bin]);
        }

        int i = start;
        j = kBinToBand[start];
        do {
            lastbin = std::min<int>(kBandStart[j] + kBandSize[j], end);
            mask[j] = static_cast<std::int16_t>(mask[j] - snroffset);
            mask[j] = static_cast<std::int16_t>(mask[j] - floor);
            if (mask[j] < 0) mask[j] = 0;
            mask[j] &= 0x1fe0;
            mask[j] = static_cast<std::int16_t>(mask[j] + floor);
            for (int kk = i; kk < lastbin; kk++) {
                int address = (psd[i] - mask[j]) >> 5;
                address = std::min(63, std::max(0, address));
                bap[i] = kBap[address];
                i++;
            }
            j++;
        } while (end > lastbin);
    }
};

// Exponents shaped like spectra: a random walk with occasional jumps, or pure noise.
std::vector<std::uint8_t> RandomExponents(std::mt19937& rng, bool smooth) {
    std::vector<std::uint8_t> e(256);
    std::uniform_int_distribution<int> any(0, 24), step(-2, 2), jump(0, 15);
    int v = any(rng);
    for (auto& x : e) {
        if (smooth) v = std::clamp(v + step(rng) + (jump(rng) == 0 ? step(rng) * 4 : 0), 0, 24);
        else v = any(rng);
        x = static_cast<std::uint8_t>(v);
    }
    return e;
}

}  // namespace

class TestBitAlloc : public QObject {
    Q_OBJECT
private slots:
    void bandTablesDescribeTheSameBands() {
        QCOMPARE(kBandStart[28], 28);
        QCOMPARE(kBandStart[29], 31);
        QCOMPARE(kBandStart[36], 55);
        QCOMPARE(kBandStart[45], 133);
        QCOMPARE(kBandStart[49], 229);
        for (int b = 0; b + 1 < kBands; ++b)
            QCOMPARE(kBandStart[b] + kBandSize[b], int(kBandStart[b + 1]));
        QCOMPARE(kBandStart[49] + kBandSize[49], 253);
        for (int bin = 0; bin < 253; ++bin) {
            const int band = kBinToBand[bin];
            QVERIFY2(bin >= kBandStart[band] && bin < kBandStart[band] + kBandSize[band],
                     qPrintable(QString("bin %1 mapped to band %2").arg(bin).arg(band)));
        }
        QCOMPARE(kBinToBand[100], 42);
        QCOMPARE(kBinToBand[252], 49);
        QCOMPARE(kBinToBand[253], 0);
        QCOMPARE(kBinToBand[255], 0);
    }

    void logAdditionTableFollowsItsCurve() {
        QCOMPARE(kLogAdd[0], 0x40);
        QCOMPARE(kLogAdd[10], 0x36);
        QCOMPARE(kLogAdd[13], 0x34);
        QCOMPARE(kLogAdd[63], 0x15);
        QCOMPARE(kLogAdd[209], 0x01);
        QCOMPARE(kLogAdd[210], 0x00);
        QCOMPARE(kLogAdd[255], 0x00);
        // Adding two powers d/64 of a factor 4 apart raises the larger by 64*log2(1 + 2^(-d/32)).
        for (int i = 0; i < 256; ++i) {
            if (i > 0) QVERIFY2(kLogAdd[i] <= kLogAdd[i - 1], qPrintable(QString("rises at %1").arg(i)));
            const double curve = 64.0 * std::log2(1.0 + std::pow(2.0, -i / 32.0));
            QVERIFY2(std::abs(kLogAdd[i] - curve) <= 1.0,
                     qPrintable(QString("entry %1 is %2, curve %3").arg(i).arg(kLogAdd[i]).arg(curve)));
        }
    }

    void hearingThresholdPerRate() {
        QCOMPARE(kHearingThreshold[0][0], 0x4d0);
        QCOMPARE(kHearingThreshold[0][45], 0x440);
        QCOMPARE(kHearingThreshold[0][49], 0x840);
        QCOMPARE(kHearingThreshold[1][0], 0x4f0);
        QCOMPARE(kHearingThreshold[1][47], 0x630);
        QCOMPARE(kHearingThreshold[2][0], 0x580);
        QCOMPARE(kHearingThreshold[2][49], 0x4e0);
        for (int r = 0; r < 3; ++r) {
            const auto& h = kHearingThreshold[r];
            // The ear is most sensitive around 3-4 kHz: the minimum lies in the upper-middle bands.
            const int lowest = int(std::min_element(h.begin(), h.end()) - h.begin());
            QVERIFY2(lowest >= 30 && lowest <= 36, qPrintable(QString("rate %1 lowest at %2").arg(r).arg(lowest)));
            QCOMPARE(*std::min_element(h.begin(), h.end()), std::int16_t(0x2f0));
            for (auto v : h) QCOMPARE(v % 16, 0);
            // The first bands fall towards the minimum.
            for (int b = 1; b < 12; ++b) QVERIFY(h[b] <= h[b - 1]);
        }
    }

    void parameterAndPointerTables() {
        QCOMPARE(kSlowDecay[2], 0x13);
        QCOMPARE(kFastDecay[1], 0x53);
        QCOMPARE(kSlowGain[1], 0x4d8);
        QCOMPARE(kDbPerBit[3], 0xb00);
        QCOMPARE(kFloor[0], 0x2f0);
        QCOMPARE(int(kFloor[7]), -2048);
        for (int i = 0; i < 8; ++i) QCOMPARE(int(kFastGain[i]), 0x80 * (i + 1));
        for (int i = 1; i < 4; ++i) {
            QCOMPARE(kSlowDecay[i] - kSlowDecay[i - 1], 2);
            QCOMPARE(kFastDecay[i] - kFastDecay[i - 1], 20);
        }
        for (int i = 1; i < 7; ++i) QVERIFY(kFloor[i] < kFloor[i - 1]);
        QCOMPARE(kBap[0], 0);
        QCOMPARE(kBap[63], 15);
        std::array<int, 16> count{};
        for (int i = 0; i < 64; ++i) {
            if (i > 0) QVERIFY(kBap[i] - kBap[i - 1] == 0 || kBap[i] - kBap[i - 1] == 1);
            ++count[kBap[i]];
        }
        const std::array<int, 16> printed = {1, 5, 2, 3, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 8, 9};
        QCOMPARE(count, printed);
    }

    void matchesTheStandardsProcedure_data() {
        QTest::addColumn<int>("fscod");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("smooth");
        for (int fscod = 0; fscod < 3; ++fscod) {
            // addRow copies the name it formats: a pointer into a temporary QString would dangle.
            const auto row = [&](const char* what) -> QTestData& { return QTest::addRow("%s fscod %d", what, fscod); };
            row("full band, noise") << fscod << 0 << 253 << false;
            row("full band, spectrum") << fscod << 0 << 253 << true;
            row("narrowest bandwidth") << fscod << 0 << 73 << true;
            row("odd bandwidth code") << fscod << 0 << 76 << true;
            row("coupled channel below 37") << fscod << 0 << 37 << true;
            row("LFE") << fscod << 0 << 7 << true;
            row("LFE, noise") << fscod << 0 << 7 << false;
            row("coupling 37..253") << fscod << 37 << 253 << true;
            row("coupling 133..229") << fscod << 133 << 229 << false;
            row("coupling 61..97") << fscod << 61 << 97 << true;
        }
    }

    void matchesTheStandardsProcedure() {
        QFETCH(int, fscod);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, smooth);
        std::mt19937 rng(1234u + fscod * 7 + start * 3 + end);
        std::uniform_int_distribution<int> code2(0, 3), code3(0, 7), coarse(0, 63), fine(0, 15);
        for (int trial = 0; trial < 200; ++trial) {
            const auto exps = RandomExponents(rng, smooth);
            BitAllocParams p{fscod, code2(rng), code2(rng), code2(rng), code2(rng), code3(rng)};
            const int fgaincod = code3(rng);
            const bool cpl = start > 0;
            const int fastleak = cpl ? CouplingLeakInit(code3(rng)) : 0;
            const int slowleak = cpl ? CouplingLeakInit(code3(rng)) : 0;
            ChannelMask mask;
            ComputeMask(p, exps, start, end, fgaincod, end == 7, fastleak, slowleak, mask);

            const Reference ref{fscod, p.sdcycod, p.fdcycod, p.sgaincod, p.dbpbcod, p.floorcod};
            // Several SNR offsets on one mask, as the rate search uses it; the extremes included.
            for (int csnr : {0, 15, coarse(rng), coarse(rng), 63}) {
                const int snroffset = SnrOffset(csnr, csnr == 0 ? 0 : fine(rng));
                std::vector<std::uint8_t> got(256, 0xee), want(256, 0xee), counted(256, 0xee);
                ComputeBap(mask, start, end, snroffset, p.floorcod, got);
                ref.run(exps, start, end, fgaincod, snroffset, static_cast<std::int16_t>(fastleak),
                        static_cast<std::int16_t>(slowleak), want);
                // The search's forms: pointers with their counts, counts alone.
                MantissaCounts withBap, alone, expected;
                ComputeBap(mask, start, end, snroffset, p.floorcod, counted, withBap);
                CountMantissas(mask, start, end, snroffset, p.floorcod, alone);
                expected.Add(std::span(want).subspan(start, end - start));
                QCOMPARE(counted, want);
                for (const auto& c : {withBap, alone}) {
                    QCOMPARE(c.ungroupedBits, expected.ungroupedBits);
                    QCOMPARE(c.bap1, expected.bap1);
                    QCOMPARE(c.bap2, expected.bap2);
                    QCOMPARE(c.bap4, expected.bap4);
                }
                if (got != want) {
                    int bin = 0;
                    while (got[bin] == want[bin]) ++bin;
                    QFAIL(qPrintable(QString("trial %1, snroffset %2: bin %3 has bap %4, the standard gives %5")
                                         .arg(trial).arg(snroffset).arg(bin).arg(got[bin]).arg(want[bin])));
                }
            }
        }
    }

    void louderSignalGetsMoreBits() {
        // A tone 24 dB above a flat floor takes more bits than the floor around it,
        // and raising the SNR offset never takes bits away.
        std::vector<std::uint8_t> exps(256, 14);
        exps[120] = 10;
        ChannelMask mask;
        ComputeMask(BitAllocParams{0}, exps, 0, 253, 4, false, 0, 0, mask);
        std::vector<std::uint8_t> prev(256, 0);
        for (int csnr = 0; csnr < 64; csnr += 3) {
            std::vector<std::uint8_t> bap(256, 0);
            ComputeBap(mask, 0, 253, SnrOffset(csnr, 0), 7, bap);
            QVERIFY(bap[120] >= bap[110]);
            for (int i = 0; i < 253; ++i) QVERIFY(bap[i] >= prev[i]);
            prev = bap;
        }
        QCOMPARE(prev[120], std::uint8_t(15));
    }
};

QTEST_APPLESS_MAIN(TestBitAlloc)
#include "tst_a52_bitalloc.moc"
