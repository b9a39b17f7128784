// Coupling: the layout's bands, when coupling is chosen and from where, coordinates
// as a decoder reads them, and coupled channels that keep their energy through decoupling.
#include "coupling.h"
#include "exponents.h"

#include <QTest>

#include <cmath>
#include <random>
#include <vector>

using namespace a52;

namespace {

float BandEnergy(const std::vector<float>& c, int from, int to) {
    float e = 0;
    for (int i = from; i < to; ++i) e += c[i] * c[i];
    return e;
}

std::vector<float> Noise(std::mt19937& rng, float level) {
    std::normal_distribution<float> n(0.0f, level);
    std::vector<float> c(256);
    for (auto& x : c) x = std::clamp(n(rng), -0.99f, 0.99f);
    return c;
}

// The mix of a frame whose coupled channels are frame[block * count + ch], from their
// band energies over the frame, as the encoder chooses it.
CouplingMix MixOf(const CouplingLayout& layout, const std::vector<const float*>& frame, int count) {
    std::vector<CplBandValues> energy(std::size_t(count), CplBandValues{});
    for (std::size_t i = 0; i < frame.size(); ++i) {
        CplBandValues e;
        CouplingBandEnergies(layout, std::span(frame[i], 256), e);
        for (int band = 0; band < kCplSubbands; ++band) energy[i % std::size_t(count)][std::size_t(band)] += e[std::size_t(band)];
    }
    CouplingMix mix;
    ChooseCouplingMix(layout, energy, frame, count, mix);
    return mix;
}

}  // namespace

class TestCoupling : public QObject {
    Q_OBJECT
private slots:
    void layoutBands_data() {
        QTest::addColumn<int>("begf");
        QTest::addColumn<int>("endf");
        QTest::addColumn<int>("bands");
        QTest::addColumn<int>("startBin");
        QTest::addColumn<int>("endBin");
        QTest::newRow("whole range") << 0 << 15 << 10 << 37 << 253;
        QTest::newRow("one subband") << 5 << 3 << 1 << 97 << 109;
        QTest::newRow("top merged into one band") << 13 << 15 << 1 << 193 << 253;
        QTest::newRow("from 12.4 kHz to 20.3 kHz at 48 kHz") << 8 << 12 << 3 << 133 << 217;
    }
    void layoutBands() {
        QFETCH(int, begf);
        QFETCH(int, endf);
        QFETCH(int, bands);
        QFETCH(int, startBin);
        QFETCH(int, endBin);
        CouplingLayout l;
        l.begf = begf;
        l.endf = endf;
        QCOMPARE(l.Bands(), bands);
        QCOMPARE(l.StartBin(), startBin);
        QCOMPARE(l.EndBin(), endBin);
        // Bands tile the range, each a whole number of subbands.
        int at = startBin;
        for (int b = 0; b < bands; ++b) {
            QCOMPARE(l.BandStart(b), at);
            QVERIFY(l.BandEnd(b) > at && (l.BandEnd(b) - at) % kCplSubbandBins == 0);
            at = l.BandEnd(b);
        }
        QCOMPARE(at, endBin);
    }

    void couplingChoice() {
        // One channel and dual mono never couple; plenty of bits per channel neither.
        QVERIFY(!ChooseCouplingLayout(1, 96, 0, 253));
        QVERIFY(!ChooseCouplingLayout(0, 96, 0, 253));
        QVERIFY(!ChooseCouplingLayout(2, 448, 0, 253));
        QVERIFY(!ChooseCouplingLayout(7, 640, 0, 253));
        // Fewer bits per channel couple from lower down; the top is the bandwidth asked for.
        for (int fscod = 0; fscod < 3; ++fscod) {
            for (int acmod : {2, 3, 7}) {
                int lastBegin = 99;
                for (int kbps : {448, 384, 320, 256, 224, 192, 160, 128, 112, 96}) {
                    const auto l = ChooseCouplingLayout(acmod, kbps, fscod, 217);
                    if (!l) {
                        QVERIFY2(lastBegin == 99, qPrintable(QString("acmod %1 stops coupling at %2 kbit/s").arg(acmod).arg(kbps)));
                        continue;
                    }
                    QVERIFY(l->begf <= l->endf + 2);
                    QCOMPARE(l->EndBin(), 217);
                    QVERIFY2(l->begf <= lastBegin, qPrintable(QString("acmod %1 at %2 kbit/s starts higher").arg(acmod).arg(kbps)));
                    lastBegin = l->begf;
                }
                QVERIFY2(lastBegin < 99, qPrintable(QString("acmod %1 never couples").arg(acmod)));
            }
        }
        // A bandwidth between subband edges ends at the edge below it.
        const auto l = ChooseCouplingLayout(2, 128, 0, 200);
        QVERIFY(l);
        QCOMPARE(l->EndBin(), 193);
    }

    // Coupling starts lower only over subbands where every channel is (nearly) a
    // multiple of the others: panned copies, not independent or opposed channels.
    void coherentChannelsCoupleFromLower_data() {
        // 0 panned copies, 1 independent, 2 copies above bin 97 only, 3 opposed, 4 copies but for a
        // silent subband, 5 copies with a small independent part (about 3 % of each subband),
        // 6 the same over a partial in each subband
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("begf");
        QTest::newRow("stereo, panned copies: from the first subband") << 0 << 2 << 0 << 0;
        QTest::newRow("5 channels, panned copies") << 0 << 5 << 0 << 0;
        QTest::newRow("stereo, panned copies, not below subband 3") << 0 << 2 << 3 << 3;
        QTest::newRow("stereo, independent: as laid out") << 1 << 2 << 0 << 7;
        QTest::newRow("stereo, copies above 9.1 kHz only") << 2 << 2 << 0 << 5;
        QTest::newRow("stereo, one channel the other's negative") << 3 << 2 << 0 << 7;
        QTest::newRow("stereo, copies but for a silent subband where they differ") << 4 << 2 << 0 << 0;
        QTest::newRow("stereo, noise copies with a little of their own") << 5 << 2 << 0 << 0;
        QTest::newRow("stereo, partials with as little of their own: as laid out") << 6 << 2 << 0 << 7;
    }
    void coherentChannelsCoupleFromLower() {
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(int, lowest);
        QFETCH(int, begf);
        std::mt19937 rng(5);
        std::vector<std::vector<float>> coefs;   // [block * count + ch]
        for (int b = 0; b < 6; ++b) {
            const std::vector<float> shared = Noise(rng, 0.05f);
            for (int c = 0; c < count; ++c) {
                std::vector<float> own = Noise(rng, 0.05f);
                const float gain = 1.0f - 0.15f * float(c);
                for (int i = 0; i < 256; ++i) {
                    const bool copy = kind == 0 || kind == 3 || (kind == 2 && i >= 97) || kind == 4;
                    if (kind == 5 || kind == 6) {
                        const bool partial = kind == 6 && (i - kCplFirstBin) % kCplSubbandBins == 5;
                        const float shape = kind == 5 ? 1.0f : partial ? 3.5f : 0.1f;
                        own[i] = gain * shape * shared[i] + 0.17f * own[i];
                        continue;
                    }
                    own[i] = copy ? (kind == 3 && c == 1 ? -shared[i] : gain * shared[i]) : own[i];
                    if (kind == 4 && i >= 109 && i < 121)   // subband 6: opposed, about -100 dB
                        own[i] = c == 0 ? 1e-6f : -1e-6f;
                }
                coefs.push_back(own);
            }
        }
        std::vector<const float*> channels;
        for (const auto& c : coefs) channels.push_back(c.data());
        CouplingLayout layout;
        layout.begf = 7;
        layout.endf = 12;
        QCOMPARE(CoherentCouplingStart(layout, channels, count, lowest), begf);
        // Opened from an empty layout at the top, copies couple over the whole range.
        const auto empty = EmptyCouplingLayout(2, 217);
        QVERIFY(empty && empty->Subbands() == 0 && empty->EndBin() == 217);
        QVERIFY(!EmptyCouplingLayout(1, 217) && !EmptyCouplingLayout(0, 217));
        if (kind == 0)
            QCOMPARE(CoherentCouplingStart(*empty, channels, count, lowest), lowest);
    }

    // Surrounds couple with the fronts only where they follow them, and so does the centre
    // (against left and right) when it is tested.
    void surroundsOfTheirOwnStayOut_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("fronts");
        QTest::addColumn<QString>("surrounds");   // what each surround holds
        QTest::addColumn<bool>("centre");        // the centre tested too
        QTest::addColumn<unsigned>("out");
        QTest::newRow("3/2, surrounds of their own") << 5 << 3 << "own" << false << 0b11000u;
        QTest::newRow("3/2, every channel its own, the centre tested: it stays out too") << 5 << 3 << "own" << true << 0b11010u;
        QTest::newRow("3/2, fronts copies, the centre tested: it couples") << 5 << 3 << "mostly" << true << 0b11000u;
        QTest::newRow("3/2, surrounds copies of left and right, the centre tested: the centre alone out")
            << 5 << 3 << "copy" << true << 0b00010u;
        QTest::newRow("2/2, surrounds of their own") << 4 << 2 << "own" << false << 0b1100u;
        QTest::newRow("3/2, surrounds copies of left and right") << 5 << 3 << "copy" << false << 0u;
        QTest::newRow("3/2, silent surrounds") << 5 << 3 << "silence" << false << 0u;
        QTest::newRow("3/2, fronts copies, surrounds mostly the fronts: the fronts couple lower alone")
            << 5 << 3 << "mostly" << false << 0b11000u;
        QTest::newRow("2/0: no surrounds") << 2 << 2 << "own" << false << 0u;
    }
    void surroundsOfTheirOwnStayOut() {
        QFETCH(int, count);
        QFETCH(int, fronts);
        QFETCH(QString, surrounds);
        QFETCH(bool, centre);
        QFETCH(unsigned, out);
        std::mt19937 rng(11);
        std::vector<std::vector<float>> coefs;   // [block * count + ch]
        for (int b = 0; b < 6; ++b) {
            // In the "mostly" case the fronts are one source panned; otherwise each has its own.
            const std::vector<float> shared = Noise(rng, 0.05f);
            for (int c = 0; c < count; ++c) {
                std::vector<float> x = Noise(rng, 0.05f);
                if (c < fronts && surrounds == "mostly")
                    x = shared;
                if (c >= fronts && surrounds == "copy")
                    for (int i = 0; i < 256; ++i) x[i] = 0.5f * coefs[std::size_t(b * count + c - fronts)][i];
                if (c >= fronts && surrounds == "silence")
                    std::fill(x.begin(), x.end(), 0.0f);
                if (c >= fronts && surrounds == "mostly")
                    for (int i = 0; i < 256; ++i) x[i] = 0.8f * shared[i] + 0.3f * x[i];
                coefs.push_back(x);
            }
        }
        std::vector<const float*> channels;
        for (const auto& c : coefs) channels.push_back(c.data());
        CouplingLayout layout;
        layout.begf = 7;
        layout.endf = 12;
        QCOMPARE(ChannelsLeftOutOfCoupling(layout, channels, count, fronts, 0, centre), out);
    }

    // cplbegf has four bits: coherent treble only in the two subbands above 15 must not
    // start coupling there (it would be written as subband 0).
    void startFitsItsField() {
        std::mt19937 rng(9);
        std::vector<std::vector<float>> coefs;
        for (int b = 0; b < 6; ++b) {
            const std::vector<float> shared = Noise(rng, 0.05f);
            for (int c = 0; c < 2; ++c) {
                std::vector<float> own = Noise(rng, 0.05f);
                for (int i = 229; i < 256; ++i) own[i] = shared[i];
                coefs.push_back(own);
            }
        }
        std::vector<const float*> channels;
        for (const auto& c : coefs) channels.push_back(c.data());
        const auto empty = EmptyCouplingLayout(2, 253);
        QVERIFY(empty && empty->begf > 15);
        QCOMPARE(CoherentCouplingStart(*empty, channels, 2), empty->begf);
    }

    void coordinatesAsADecoderReadsThem() {
        CouplingLayout l;
        l.begf = 0;
        l.endf = 15;
        const int bands = l.Bands();
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> db(-140.0f, 17.0f);
        for (int trial = 0; trial < 2000; ++trial) {
            CplBandValues ch{}, cpl{};
            for (int b = 0; b < bands; ++b) {
                cpl[b] = 1e-3f;
                ch[b] = cpl[b] * std::pow(10.0f, db(rng) / 10);
            }
            if (trial % 7 == 0) ch[trial % bands] = 0;  // a silent band
            CouplingCoords c;
            QuantizeCouplingCoords(l, ch, cpl, c);
            QVERIFY(c.mstr >= 0 && c.mstr <= 3);
            for (int b = 0; b < bands; ++b) {
                QVERIFY(c.exp[b] <= 15 && c.mant[b] <= 15);
                QCOMPARE(c.gain[b], CouplingGain(c.exp[b], c.mant[b], c.mstr));
                const float want = std::sqrt(ch[b] / cpl[b]);
                if (want >= 7.75f) {
                    QCOMPARE(c.gain[b], 7.75f);  // the largest a coordinate can say
                } else if (want >= 8 * std::ldexp(1.0f, -(15 + 3 * c.mstr))) {
                    // Normal range: a mantissa step is 1/32 of the power of two, rounding half of it.
                    QVERIFY2(std::abs(c.gain[b] - want) <= want / 32 * 1.001f,
                             qPrintable(QString("band %1 wants %2, gets %3").arg(b).arg(want).arg(c.gain[b])));
                } else {
                    QVERIFY(std::abs(c.gain[b] - want) <= 8 * std::ldexp(1.0f, -(15 + 3 * c.mstr)) / 32 * 1.001f);
                }
            }
        }
        // The decoder's formula itself, at both ends of the mantissa range.
        QCOMPARE(CouplingGain(0, 15, 0), 7.75f);
        QCOMPARE(CouplingGain(0, 0, 0), 4.0f);
        QCOMPARE(CouplingGain(15, 8, 0), 8.0f * 0.5f / 32768);
        QCOMPARE(CouplingGain(3, 0, 1), 8.0f * 0.5f / 64);
    }

    void decoupledChannelsKeepTheirEnergy() {
        // Three channels at different levels, partly correlated: after coupling each
        // band of each channel carries its own energy again (within quantisation).
        std::mt19937 rng(5);
        const auto layout = *ChooseCouplingLayout(7, 192, 0, 253);
        QVERIFY(layout.Bands() > 1);
        const auto common = Noise(rng, 0.05f);
        std::vector<std::vector<float>> ch;
        for (float level : {1.0f, 0.3f, 0.02f}) {
            auto own = Noise(rng, 0.05f);
            for (int i = 0; i < 256; ++i) own[i] = level * (own[i] + common[i]) / 2;
            ch.push_back(own);
        }
        std::vector<const float*> ptrs;
        for (const auto& c : ch) ptrs.push_back(c.data());
        std::vector<float> cpl(256, 0.5f);
        FormCouplingChannel(layout, ptrs, cpl);
        QCOMPARE(cpl[layout.StartBin() - 1], 0.5f);  // bins below are not the coupling channel's
        QCOMPARE(cpl[layout.StartBin()], ch[0][layout.StartBin()] + ch[1][layout.StartBin()] + ch[2][layout.StartBin()]);

        CplBandValues cplE;
        CouplingBandEnergies(layout, cpl, cplE);
        for (const auto& c : ch) {
            CplBandValues e;
            CouplingBandEnergies(layout, c, e);
            CouplingCoords coords;
            QuantizeCouplingCoords(layout, e, cplE, coords);
            std::vector<float> out(256, 0);
            Decouple(layout, cpl, coords, out);
            for (int b = 0; b < layout.Bands(); ++b) {
                const float want = BandEnergy(c, layout.BandStart(b), layout.BandEnd(b));
                const float got = BandEnergy(out, layout.BandStart(b), layout.BandEnd(b));
                QVERIFY2(std::abs(10 * std::log10(got / want)) < 0.3f,
                         qPrintable(QString("band %1: %2 dB off").arg(b).arg(10 * std::log10(got / want))));
            }
        }
    }

    void loudSumsScaledIntoRange() {
        // Quiet channels add up unscaled; loud ones in phase are scaled so the sum stays below 1.
        const auto layout = *ChooseCouplingLayout(7, 192, 0, 253);
        std::vector<std::vector<float>> quiet(10, std::vector<float>(256, 0.05f)), loud(10, std::vector<float>(256, 0.05f));
        loud[7][200] = 0.9f;
        loud[8][200] = 0.8f;
        loud[9][200] = -0.2f;
        std::vector<const float*> q, l;
        for (int i = 0; i < 10; ++i) q.push_back(quiet[i].data()), l.push_back(loud[i].data());
        QCOMPARE(MixOf(layout, q, 5).scale, 1.0f);
        const CouplingMix mix = MixOf(layout, l, 5);
        QVERIFY(mix.scale < 1.0f);
        std::vector<float> cpl(256);
        FormCouplingChannel(layout, std::span(l).subspan(5, 5), cpl, &mix);
        QVERIFY(std::abs(cpl[200]) < 1.0f && std::abs(cpl[200]) > 0.95f);
    }

    // Two independent channels, one 16 dB quieter: weighted, the quieter one takes a larger
    // share of the coupling channel, and the two lose less of themselves to it together
    // (each loss relative to the channel's own energy), while the coupling channel keeps
    // the plain sum's energy; copies keep losing nothing.
    void weightsShareTheCouplingChannel() {
        const auto layout = *ChooseCouplingLayout(2, 128, 0, 253);
        std::mt19937 rng(4);
        for (const bool copies : {false, true}) {
            std::vector<std::vector<float>> coefs;   // [block * 2 + ch]
            for (int b = 0; b < 6; ++b) {
                const auto loud = Noise(rng, 0.05f);
                auto quiet = Noise(rng, 0.05f * 0.1585f);   // -16 dB
                if (copies)
                    for (int i = 0; i < 256; ++i) quiet[i] = 0.1585f * loud[i];
                coefs.push_back(loud);
                coefs.push_back(quiet);
            }
            std::vector<const float*> frame;
            for (const auto& c : coefs) frame.push_back(c.data());
            const CouplingMix mix = MixOf(layout, frame, 2);
            for (int band = 0; band < layout.Bands(); ++band) {
                const std::size_t bin = std::size_t(layout.BandStart(band));
                const float ratio = mix.weight[1][bin] / mix.weight[0][bin];
                QVERIFY2(ratio > 2.0f && ratio < 3.0f,   // the fourth root of 16 dB: 2.5
                         qPrintable(QString("band %1: weights %2 and %3").arg(band).arg(mix.weight[0][bin]).arg(mix.weight[1][bin])));
            }
            // Loss of each channel: 1 - its correlation with the coupling channel, over the frame.
            const auto losses = [&](const CouplingMix* w) {
                std::array<double, 2> cross{}, own{};
                double cplEnergy = 0;
                std::vector<float> cpl(256);
                for (int b = 0; b < 6; ++b) {
                    FormCouplingChannel(layout, std::span(frame).subspan(std::size_t(2 * b), 2), cpl, w);
                    for (int bin = layout.StartBin(); bin < layout.EndBin(); ++bin) {
                        cplEnergy += double(cpl[bin]) * cpl[bin];
                        for (int c = 0; c < 2; ++c) {
                            cross[c] += double(frame[std::size_t(2 * b + c)][bin]) * cpl[bin];
                            own[c] += double(frame[std::size_t(2 * b + c)][bin]) * frame[std::size_t(2 * b + c)][bin];
                        }
                    }
                }
                return std::array<double, 2>{1 - cross[0] / std::sqrt(own[0] * cplEnergy),
                                             1 - cross[1] / std::sqrt(own[1] * cplEnergy)};
            };
            const auto plain = losses(nullptr), weighted = losses(&mix);
            const auto cplEnergy = [&](const CouplingMix* w) {
                double e = 0;
                std::vector<float> cpl(256);
                for (int b = 0; b < 6; ++b) {
                    FormCouplingChannel(layout, std::span(frame).subspan(std::size_t(2 * b), 2), cpl, w);
                    for (int bin = layout.StartBin(); bin < layout.EndBin(); ++bin) e += double(cpl[bin]) * cpl[bin];
                }
                return e;
            };
            QVERIFY(std::abs(10 * std::log10(cplEnergy(&mix) / cplEnergy(nullptr))) < 0.01);
            if (copies) {
                QVERIFY(weighted[0] < 1e-4 && weighted[1] < 1e-4);
                continue;
            }
            QVERIFY(weighted[1] < plain[1] && weighted[0] > plain[0]);
            QVERIFY2(weighted[0] + weighted[1] < plain[0] + plain[1] - 0.1,
                     qPrintable(QString("losses %1 + %2 weighted, %3 + %4 plain")
                                    .arg(weighted[0]).arg(weighted[1]).arg(plain[0]).arg(plain[1])));
        }
    }

    void coordinatesResentWhenTheBalanceMoves() {
        CouplingLayout l;
        l.begf = 4;
        l.endf = 12;
        std::array<CplBandValues, 6> ch{}, cpl{};
        for (auto& blk : cpl) blk.fill(1.0f);
        for (auto& blk : ch) blk.fill(0.5f);
        auto updates = ChooseCoordUpdates(l, ch, cpl);
        QCOMPARE(updates, (std::array<bool, 6>{true, false, false, false, false, false}));
        // A level change for this channel from block 3 on, then a small wobble.
        for (int blk = 3; blk < 6; ++blk) ch[blk].fill(4.0f);
        ch[5][1] = 4.4f;
        updates = ChooseCoordUpdates(l, ch, cpl);
        QCOMPARE(updates, (std::array<bool, 6>{true, false, false, true, false, false}));
    }

    void couplingChannelExponentsDecode() {
        // The coupling channel's exponents through the frame's strategies: every block
        // ends with exponents its decoder rebuilds, none above the raw ones.
        std::mt19937 rng(8);
        const int count = 12 * 9;
        std::array<std::vector<std::uint8_t>, 6> raw, coded;
        std::array<std::span<const std::uint8_t>, 6> in;
        std::array<std::span<std::uint8_t>, 6> io;
        for (int b = 0; b < 6; ++b) {
            raw[b].resize(count);
            int v = int(rng() % 20);
            for (auto& x : raw[b]) x = static_cast<std::uint8_t>(v = std::clamp(v + int(rng() % 5) - 2, 0, 24));
            coded[b] = raw[b];
            in[b] = raw[b];
            io[b] = coded[b];
        }
        std::array<ExpStrategy, 6> s;
        ChooseExpStrategies(in, ExpChannel::Coupling, 1, false, s);
        EncodeCplChannelExponents(io, s);
        int leader = 0;
        for (int b = 0; b < 6; ++b) {
            if (s[b] != ExpStrategy::Reuse) leader = b;
            std::uint8_t absExp = 0;
            std::vector<std::uint8_t> groups(64);
            const int n = GroupCplExponents(coded[leader], s[leader], absExp, groups);
            int prev = absExp * 2, i = 0;
            const int width = ExpGroupWidth(s[leader]);
            for (int g = 0; g < n; ++g)
                for (int d : {groups[g] / 25 - 2, groups[g] % 25 / 5 - 2, groups[g] % 5 - 2}) {
                    prev += d;
                    for (int w = 0; w < width; ++w, ++i) QCOMPARE(int(coded[b][i]), prev);
                }
            QCOMPARE(i, count);
            for (int k = 0; k < count; ++k) QVERIFY(coded[b][k] <= raw[b][k]);
        }
    }
};

QTEST_APPLESS_MAIN(TestCoupling)
#include "tst_a52_coupling.moc"
