// Mantissas: every quantiser against its decoder within half a step, and the
// bits a block costs with grouping.
#include "quantize.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace a52;

class TestQuantize : public QObject {
    Q_OBJECT
private slots:
    void errorWithinHalfAStep_data() {
        QTest::addColumn<int>("bap");
        for (int bap = 1; bap <= 15; ++bap) QTest::newRow(qPrintable(QString("bap %1").arg(bap))) << bap;
    }
    void errorWithinHalfAStep() {
        QFETCH(int, bap);
        const bool symmetric = bap < 6;
        const double step = symmetric ? 2.0 / kSymmetricLevels[bap] : std::ldexp(1.0, 1 - kMantissaWidth[bap]);
        // Two's complement stops one step short of +1: above that the error may grow to a step.
        const double top = symmetric ? 1.0 : 1.0 - step / 2;
        std::mt19937 rng(bap);
        std::uniform_real_distribution<float> mant(-1.0f, 1.0f);
        std::uniform_int_distribution<int> exps(0, 24);
        for (int i = 0; i < 20000; ++i) {
            const float m = i == 0 ? -1.0f : i == 1 ? std::nextafter(1.0f, 0.0f) : mant(rng);
            const int exp = exps(rng);
            const float coef = std::ldexp(m, -exp);
            const int code = QuantizeMantissa(coef, exp, bap);
            if (symmetric) QVERIFY(code >= 0 && code < kSymmetricLevels[bap]);
            else QVERIFY(code >= -(1 << (kMantissaWidth[bap] - 1)) && code < (1 << (kMantissaWidth[bap] - 1)));
            const double err = std::abs(DequantizeMantissa(code, bap) - double(m));
            const double bound = (m < top ? step / 2 : step) * (1 + 1e-6);
            QVERIFY2(err <= bound, qPrintable(QString("m %1 code %2 error %3 step %4").arg(m).arg(code).arg(err).arg(step)));
        }
    }

    void codes_data() {
        QTest::addColumn<float>("mantissa");
        QTest::addColumn<int>("bap");
        QTest::addColumn<int>("code");
        QTest::newRow("3 levels, negative") << -0.7f << 1 << 0;
        QTest::newRow("3 levels, zero") << 0.0f << 1 << 1;
        QTest::newRow("3 levels, edge of zero cell") << 0.34f << 1 << 2;
        QTest::newRow("5 levels, 0.4") << 0.4f << 2 << 3;
        QTest::newRow("7 levels, -1") << -1.0f << 3 << 0;
        QTest::newRow("11 levels, near +1") << 0.99f << 4 << 10;
        QTest::newRow("15 levels, zero") << 0.0f << 5 << 7;
        QTest::newRow("5 bits, one half") << 0.5f << 6 << 8;
        QTest::newRow("5 bits, -1") << -1.0f << 6 << -16;
        QTest::newRow("5 bits, clipped at the top") << 0.999f << 6 << 15;
        QTest::newRow("16 bits, -0.25") << -0.25f << 15 << -8192;
        QTest::newRow("nothing sent") << 0.9f << 0 << 0;
    }
    void codes() {
        QFETCH(float, mantissa);
        QFETCH(int, bap);
        QFETCH(int, code);
        QCOMPARE(QuantizeMantissa(mantissa / 8, 3, bap), code);
    }

    void blockQuantiserMatchesSingleOnes() {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> c(-1.0f, 1.0f);
        std::vector<float> coefs(253);
        std::vector<std::uint8_t> exps(253), baps(253);
        for (int i = 0; i < 253; ++i) {
            exps[i] = static_cast<std::uint8_t>(rng() % 25);
            coefs[i] = std::ldexp(c(rng), -exps[i]);
            baps[i] = static_cast<std::uint8_t>(rng() % 16);
        }
        // Whatever reaches the quantiser still gives a code in range: out of range, infinite, NaN.
        const float odd[] = {1e30f, -1e30f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), 1.0f, -1.0f, 0.99999f};
        for (int i = 0; i < 8; ++i) coefs[i * 31] = odd[i];
        std::vector<std::int16_t> codes(253);
        QuantizeMantissas(coefs, exps, baps, codes);
        for (int i = 0; i < 253; ++i) {
            QCOMPARE(int(codes[i]), QuantizeMantissa(coefs[i], exps[i], baps[i]));
            const int b = baps[i];
            if (b >= 1 && b <= 5) QVERIFY(codes[i] >= 0 && codes[i] < kSymmetricLevels[b]);
            if (b >= 6) QVERIFY(std::abs(codes[i]) <= (1 << (kMantissaWidth[b] - 1)));
        }
    }

    void mantissaBits_data() {
        QTest::addColumn<QList<int>>("baps");
        QTest::addColumn<int>("bits");
        QTest::newRow("nothing") << QList<int>{0, 0, 0} << 0;
        QTest::newRow("one 3-level mantissa takes a whole word") << QList<int>{1} << 5;
        QTest::newRow("three 3-level share a word") << QList<int>{1, 1, 1} << 5;
        QTest::newRow("four 3-level take two words") << QList<int>{1, 1, 1, 1} << 10;
        QTest::newRow("three 5-level") << QList<int>{2, 2, 2} << 7;
        QTest::newRow("two 11-level share a word") << QList<int>{4, 4} << 7;
        QTest::newRow("three 11-level") << QList<int>{4, 4, 4} << 14;
        QTest::newRow("7 and 15 levels ungrouped") << QList<int>{3, 3, 5} << 10;
        QTest::newRow("two's complement widths") << QList<int>{6, 13, 14, 15} << 5 + 12 + 14 + 16;
        QTest::newRow("interleaved groups") << QList<int>{1, 2, 1, 4, 2, 1, 9} << 5 + 7 + 7 + 8;
    }
    void mantissaBits() {
        QFETCH(QList<int>, baps);
        QFETCH(int, bits);
        std::vector<std::uint8_t> b(baps.begin(), baps.end());
        MantissaCounts counts;
        counts.Add(b);
        QCOMPARE(MantissaBits(counts), bits);
    }

    void groupsRunAcrossChannels() {
        // One 3-level mantissa in one channel and two in the next fill one word.
        const std::vector<std::uint8_t> first = {1, 0}, second = {0, 1, 1};
        MantissaCounts counts;
        counts.Add(first);
        counts.Add(second);
        QCOMPARE(MantissaBits(counts), 5);
    }
};

QTEST_APPLESS_MAIN(TestQuantize)
#include "tst_a52_quantize.moc"
