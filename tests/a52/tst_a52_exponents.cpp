// Exponents: extraction, the strategies' decoder constraints, sharing across
// blocks, and the grouped form read back the way a decoder reads it.
#include "exponents.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace a52;

Q_DECLARE_METATYPE(a52::ExpStrategy)

namespace {

constexpr int kBlocks = 6;

std::vector<std::uint8_t> RandomExponents(std::mt19937& rng, int n, bool smooth) {
    std::vector<std::uint8_t> e(n);
    std::uniform_int_distribution<int> any(0, 24), step(-3, 3);
    int v = any(rng);
    for (auto& x : e) {
        v = smooth ? std::clamp(v + step(rng), 0, 24) : any(rng);
        x = static_cast<std::uint8_t>(v);
    }
    return e;
}

// What a decoder does with the absolute exponent and the groups: count exponents out.
std::vector<int> Ungroup(int absExp, const std::vector<std::uint8_t>& groups, int width, int count, bool cpl) {
    std::vector<int> out;
    int prev = cpl ? absExp * 2 : absExp;
    if (!cpl) out.push_back(absExp);
    for (const int g : groups) {
        const int d[3] = {g / 25 - 2, g % 25 / 5 - 2, g % 5 - 2};
        for (int j : d) {
            prev += j;
            for (int w = 0; w < width; ++w) out.push_back(prev);
        }
    }
    if (int(out.size()) >= count) out.resize(count);
    return out;
}

const char* Name(ExpStrategy s) {
    switch (s) {
    case ExpStrategy::D15: return "D15";
    case ExpStrategy::D25: return "D25";
    case ExpStrategy::D45: return "D45";
    default: return "reuse";
    }
}

}  // namespace

class TestExponents : public QObject {
    Q_OBJECT
private slots:
    void extraction_data() {
        QTest::addColumn<float>("coef");
        QTest::addColumn<int>("exp");
        QTest::newRow("0.75") << 0.75f << 0;
        QTest::newRow("exactly one half") << 0.5f << 0;
        QTest::newRow("just below one half") << 0.49f << 1;
        QTest::newRow("negative 0.3") << -0.3f << 1;
        QTest::newRow("one quarter") << 0.25f << 1;
        QTest::newRow("above full scale") << 1.5f << 0;
        QTest::newRow("minus one") << -1.0f << 0;
        QTest::newRow("2^-24 needs 23 shifts") << std::ldexp(1.0f, -24) << 23;
        QTest::newRow("2^-25 needs 24") << std::ldexp(1.0f, -25) << 24;
        QTest::newRow("tiny") << 1e-12f << 24;
        QTest::newRow("zero") << 0.0f << 24;
        QTest::newRow("negative zero") << -0.0f << 24;
    }
    void extraction() {
        QFETCH(float, coef);
        QFETCH(int, exp);
        std::uint8_t e = 99;
        ExtractExponents(std::span(&coef, 1), std::span(&e, 1));
        QCOMPARE(int(e), exp);
    }

    void extractionNormalises() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> mant(-1.0f, 1.0f);
        std::uniform_int_distribution<int> shift(0, 30);
        std::vector<float> c(4096);
        for (auto& x : c) x = std::ldexp(mant(rng), -shift(rng));
        std::vector<std::uint8_t> e(c.size());
        ExtractExponents(c, e);
        for (std::size_t i = 0; i < c.size(); ++i) {
            const float m = std::abs(std::ldexp(c[i], e[i]));
            QVERIFY2(m < 1.0f, qPrintable(QString("coef %1 exp %2").arg(c[i]).arg(e[i])));
            if (e[i] < 24) QVERIFY2(m >= 0.5f, qPrintable(QString("coef %1 exp %2").arg(c[i]).arg(e[i])));
        }
    }

    void strategyGivesDecodableExponents_data() {
        QTest::addColumn<ExpStrategy>("strategy");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("cpl");
        for (auto s : {ExpStrategy::D15, ExpStrategy::D25, ExpStrategy::D45}) {
            for (int count : {253, 181, 76, 73, 37})
                QTest::newRow(qPrintable(QString("%1, %2 bins").arg(Name(s)).arg(count))) << s << count << false;
            for (int count : {216, 36, 12})
                QTest::newRow(qPrintable(QString("%1, coupling %2 bins").arg(Name(s)).arg(count))) << s << count << true;
        }
        QTest::newRow("LFE") << ExpStrategy::D15 << 7 << false;
    }

    void strategyGivesDecodableExponents() {
        QFETCH(ExpStrategy, strategy);
        QFETCH(int, count);
        QFETCH(bool, cpl);
        const int width = ExpGroupWidth(strategy);
        std::mt19937 rng(count * 10 + width);
        for (int trial = 0; trial < 300; ++trial) {
            const auto raw = RandomExponents(rng, count, trial % 2 == 0);
            auto e = raw;
            if (cpl) ApplyCplExpStrategy(e, strategy);
            else ApplyExpStrategy(e, strategy, count == 7);

            for (int i = 0; i < count; ++i) QVERIFY2(e[i] <= raw[i], qPrintable(QString("bin %1 raised").arg(i)));
            if (!cpl) QVERIFY(e[0] <= 15);
            // Every group one value, each step from the previous value at most 2; and
            // no value lower than the constraints force (one more would break one).
            const int first = cpl ? 0 : 1;
            const auto raisable = [&](int v, int groupMin, int prev, int next) {
                return v <= groupMin && (prev < 0 || v - prev <= 2) && (next < 0 || v - next <= 2);
            };
            if (!cpl) QVERIFY2(!raisable(e[0] + 1, std::min<int>(raw[0], 15), -1, count > 1 ? e[1] : -1), "first exponent");
            for (int lo = first; lo < count; lo += width) {
                const int hi = std::min(lo + width, count);
                const int groupMin = *std::min_element(raw.begin() + lo, raw.begin() + hi);
                for (int i = lo; i < hi; ++i) QCOMPARE(e[i], e[lo]);
                const int prev = lo > 0 ? e[lo - 1] : -1;
                const int next = hi < count ? e[hi] : -1;
                if (prev >= 0) QVERIFY2(std::abs(e[lo] - prev) <= 2, qPrintable(QString("step at %1").arg(lo)));
                QVERIFY2(!raisable(e[lo] + 1, groupMin, prev, next), qPrintable(QString("group at %1 could be higher").arg(lo)));
            }

            std::uint8_t absExp = 0xff;
            std::vector<std::uint8_t> groups(100, 0xff);
            const int n = cpl ? GroupCplExponents(e, strategy, absExp, groups) : GroupExponents(e, strategy, absExp, groups);
            QCOMPARE(n, cpl ? CplExponentGroupCount(count, strategy) : ExponentGroupCount(count, strategy));
            groups.resize(n);
            QVERIFY(absExp <= 15);
            for (auto g : groups) QVERIFY(g < 125);
            const auto decoded = Ungroup(absExp, groups, width, count, cpl);
            QCOMPARE(int(decoded.size()), count);
            for (int i = 0; i < count; ++i)
                QVERIFY2(decoded[i] == e[i], qPrintable(QString("bin %1 decodes to %2, not %3").arg(i).arg(decoded[i]).arg(e[i])));
        }
    }

    void sharedExponentsFitEveryBlock() {
        std::mt19937 rng(99);
        for (bool lfe : {false, true}) {
            const int count = lfe ? 7 : 253;
            for (int trial = 0; trial < 200; ++trial) {
                std::array<std::vector<std::uint8_t>, kBlocks> raw, coded;
                // Half the frames are steady (small changes), half change at random.
                const auto base = RandomExponents(rng, count, true);
                for (int b = 0; b < kBlocks; ++b) {
                    raw[b] = trial % 2 ? RandomExponents(rng, count, true) : base;
                    if (trial % 2 == 0) raw[b][rng() % count] = static_cast<std::uint8_t>(rng() % 25);
                    coded[b] = raw[b];
                }
                std::array<std::span<const std::uint8_t>, kBlocks> in;
                std::array<std::span<std::uint8_t>, kBlocks> io;
                for (int b = 0; b < kBlocks; ++b) {
                    in[b] = raw[b];
                    io[b] = coded[b];
                }
                std::array<ExpStrategy, kBlocks> strategies;
                ChooseExpStrategies(in, lfe ? ExpChannel::Lfe : ExpChannel::Full, 1, false, strategies);
                QVERIFY(strategies[0] != ExpStrategy::Reuse);
                for (auto s : strategies)
                    if (lfe) QVERIFY(s == ExpStrategy::D15 || s == ExpStrategy::Reuse);

                EncodeChannelExponents(io, strategies, lfe);
                int leader = 0;
                for (int b = 0; b < kBlocks; ++b) {
                    if (strategies[b] != ExpStrategy::Reuse) leader = b;
                    else QCOMPARE(coded[b], coded[leader]);
                    for (int i = 0; i < count; ++i)
                        QVERIFY2(coded[b][i] <= raw[b][i], qPrintable(QString("block %1 bin %2 above its raw exponent").arg(b).arg(i)));
                }
            }
        }
    }

    void steadySignalReusesAndChangeStartsNewSet() {
        std::mt19937 rng(3);
        const auto quiet = RandomExponents(rng, 253, true);
        std::vector<std::uint8_t> loud(quiet);
        for (auto& x : loud) x = static_cast<std::uint8_t>(std::max(0, x - 8));
        std::array<std::span<const std::uint8_t>, kBlocks> blocks;
        std::array<ExpStrategy, kBlocks> s;

        blocks.fill(quiet);
        ChooseExpStrategies(blocks, ExpChannel::Full, 1, false, s);
        for (int b = 1; b < kBlocks; ++b) QCOMPARE(s[b], ExpStrategy::Reuse);

        // An attack in block 3: the blocks after it follow the loud spectrum.
        for (int b = 3; b < kBlocks; ++b) blocks[b] = loud;
        ChooseExpStrategies(blocks, ExpChannel::Full, 1, false, s);
        QCOMPARE(s[1], ExpStrategy::Reuse);
        QVERIFY(s[3] != ExpStrategy::Reuse);
        QCOMPARE(s[4], ExpStrategy::Reuse);
    }

    // The sets a steady spectrum is sent in follow what they cost: a smooth one goes
    // once and coarsely, a jagged one once at full resolution, and a block that must
    // start a set does so without pulling the others along.
    void strategyFollowsTheCost_data() {
        QTest::addColumn<int>("shape");  // 0 smooth, 1 jagged, 2 a jagged band over a smooth floor
        QTest::addColumn<int>("kind");
        QTest::addColumn<unsigned>("mustSend");
        QTest::addColumn<QString>("expected");  // a letter a block: 1 D15, 2 D25, 4 D45, - Reuse
        QTest::newRow("smooth, once coarsely") << 0 << int(ExpChannel::Full) << 1u << QString("4-----");
        QTest::newRow("jagged, once finely") << 1 << int(ExpChannel::Full) << 1u << QString("1-----");
        QTest::newRow("a jagged band decides") << 2 << int(ExpChannel::Full) << 1u << QString("1-----");
        QTest::newRow("coupling channel, smooth") << 0 << int(ExpChannel::Coupling) << 1u << QString("4-----");
        QTest::newRow("block 3 must start a set") << 0 << int(ExpChannel::Full) << 0b1001u << QString("4--4--");
        QTest::newRow("LFE sends D15 only") << 0 << int(ExpChannel::Lfe) << 1u << QString("1-----");
    }
    void strategyFollowsTheCost() {
        QFETCH(int, shape);
        QFETCH(int, kind);
        QFETCH(unsigned, mustSend);
        QFETCH(QString, expected);
        const int count = kind == int(ExpChannel::Lfe) ? 7 : kind == int(ExpChannel::Coupling) ? 12 * 15 : 253;
        std::vector<std::uint8_t> e(count);
        const int groupsFrom = kind == int(ExpChannel::Coupling) ? 0 : 1;
        for (int k = 0; k < count; ++k) {
            // Up and down by one every 8 bins, in step with the groups.
            const int phase = std::max(k - groupsFrom, 0) / 8 % 12;
            const int smooth = 4 + (phase < 6 ? phase : 12 - phase);
            const bool jagged = shape == 1 || (shape == 2 && k >= 40 && k < 200);
            e[k] = std::uint8_t(jagged ? smooth + 2 * (k % 2) : smooth);
        }
        std::array<std::span<const std::uint8_t>, kBlocks> blocks;
        blocks.fill(e);
        std::array<ExpStrategy, kBlocks> s;
        ChooseExpStrategies(blocks, ExpChannel(kind), mustSend, false, s);
        QString got;
        for (const ExpStrategy x : s) got += x == ExpStrategy::Reuse ? QChar('-') : QChar('0' + ExpGroupWidth(x));
        QCOMPARE(got, expected);
    }

    // -fba 1 trades a little precision for fewer sets (each one a mask and a bit
    // allocation to compute): where each bin wanders by up to five steps from block to
    // block, as a noise's do, it sends fewer.
    void quickChoiceSendsFewerSets() {
        std::mt19937 rng(11);
        int exact = 0, quick = 0;
        for (int trial = 0; trial < 100; ++trial) {
            const auto base = RandomExponents(rng, 253, true);
            std::array<std::vector<std::uint8_t>, kBlocks> raw;
            std::array<std::span<const std::uint8_t>, kBlocks> in;
            for (int b = 0; b < kBlocks; ++b) {
                raw[b] = base;
                for (auto& x : raw[b]) x = static_cast<std::uint8_t>(std::min(int(x) + int(rng() % 6), 24));
                in[b] = raw[b];
            }
            std::array<ExpStrategy, kBlocks> a, q;
            ChooseExpStrategies(in, ExpChannel::Full, 1, false, a);
            ChooseExpStrategies(in, ExpChannel::Full, 1, true, q);
            for (int b = 0; b < kBlocks; ++b) {
                exact += a[b] != ExpStrategy::Reuse;
                quick += q[b] != ExpStrategy::Reuse;
            }
        }
        QVERIFY2(quick < exact, qPrintable(QString("quick %1 sets, exact %2").arg(quick).arg(exact)));
    }

    void exponentBits_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<ExpStrategy>("strategy");
        QTest::addColumn<bool>("cpl");
        QTest::addColumn<int>("bits");
        QTest::newRow("253 bins D15") << 253 << ExpStrategy::D15 << false << 4 + 7 * 84;
        QTest::newRow("253 bins D25") << 253 << ExpStrategy::D25 << false << 4 + 7 * 42;
        QTest::newRow("253 bins D45") << 253 << ExpStrategy::D45 << false << 4 + 7 * 21;
        QTest::newRow("odd bandwidth code D25 rounds up") << 76 << ExpStrategy::D25 << false << 4 + 7 * 13;
        QTest::newRow("LFE") << 7 << ExpStrategy::D15 << false << 4 + 7 * 2;
        QTest::newRow("reuse costs nothing") << 253 << ExpStrategy::Reuse << false << 0;
        QTest::newRow("coupling 216 bins D15") << 216 << ExpStrategy::D15 << true << 4 + 7 * 72;
        QTest::newRow("coupling 36 bins D45") << 36 << ExpStrategy::D45 << true << 4 + 7 * 3;
    }
    void exponentBits() {
        QFETCH(int, count);
        QFETCH(ExpStrategy, strategy);
        QFETCH(bool, cpl);
        QFETCH(int, bits);
        QCOMPARE(cpl ? CplExponentBits(count, strategy) : ExponentBits(count, strategy, count == 7), bits);
    }
};

QTEST_APPLESS_MAIN(TestExponents)
#include "tst_a52_exponents.moc"
