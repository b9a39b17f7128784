// The filter bank against the A/52 definitions computed the slow way.

#include "transform.h"

#include <QTest>

#include <cmath>
#include <numbers>
#include <random>

namespace {

// X[k] = -2/N sum x[n] w[n] cos(2pi/4N (2n+1)(2k+1) + pi/4 (2k+1)(1+alpha)), k < N/2.
std::vector<double> DirectMdct(std::span<const double> x, double alpha)
{
    const int n = int(x.size());
    std::vector<double> out(std::size_t(n / 2));
    for (int k = 0; k < n / 2; ++k) {
        double sum = 0;
        for (int i = 0; i < n; ++i)
            sum += x[std::size_t(i)] * std::cos(2 * std::numbers::pi / (4.0 * n) * (2 * i + 1) * (2 * k + 1) +
                                                std::numbers::pi / 4 * (2 * k + 1) * (1 + alpha));
        out[std::size_t(k)] = -2.0 / n * sum;
    }
    return out;
}

double Window(int n) // the full 512-point window
{
    const auto& half = a52::KbdWindow();
    return n < 256 ? half[std::size_t(n)] : half[std::size_t(511 - n)];
}

std::array<float, 512> Noise(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    std::array<float, 512> x;
    for (float& v : x)
        v = u(random);
    return x;
}

} // namespace

class TestTransform : public QObject {
    Q_OBJECT

private slots:
    void windowIsPowerComplementary();
    void longBlockMatchesDefinition();
    void shortPairMatchesDefinition();
};

// Overlapping halves must add to unit power for the decoder to reconstruct.
void TestTransform::windowIsPowerComplementary()
{
    for (int n = 0; n < 256; ++n) {
        const double sum = Window(n) * Window(n) + Window(n + 256) * Window(n + 256);
        QVERIFY2(std::abs(sum - 1) < 1e-6, qPrintable(QStringLiteral("w[%1]^2 + w[%2]^2 = %3").arg(n).arg(n + 256).arg(sum)));
    }
    QVERIFY(Window(0) > 0 && Window(0) < 1e-3);   // starts near zero, rises monotonically
    for (int n = 1; n < 256; ++n)
        QVERIFY(Window(n) >= Window(n - 1));
}

void TestTransform::longBlockMatchesDefinition()
{
    a52::Transform transform;
    for (unsigned seed : {1u, 2u}) {
        const auto x = Noise(seed);
        std::array<float, 256> coefs;
        transform.Long(x, coefs);
        std::vector<double> windowed(512);
        for (int n = 0; n < 512; ++n)
            windowed[std::size_t(n)] = x[std::size_t(n)] * Window(n);
        const auto want = DirectMdct(windowed, 0);
        for (int k = 0; k < 256; ++k)
            QVERIFY2(std::abs(coefs[std::size_t(k)] - want[std::size_t(k)]) < 2e-5,
                     qPrintable(QStringLiteral("X[%1] = %2, expected %3").arg(k).arg(coefs[std::size_t(k)]).arg(want[std::size_t(k)])));
    }
}

// Two 256-point transforms, alpha -1 on the first half and +1 on the second,
// interleaved: X[2k] from the first, X[2k+1] from the second.
void TestTransform::shortPairMatchesDefinition()
{
    a52::Transform transform;
    const auto x = Noise(3);
    std::array<float, 256> coefs;
    transform.ShortPair(x, coefs);
    std::vector<double> first(256), second(256);
    for (int n = 0; n < 256; ++n) {
        first[std::size_t(n)] = x[std::size_t(n)] * Window(n);
        second[std::size_t(n)] = x[std::size_t(n + 256)] * Window(n + 256);
    }
    const auto a = DirectMdct(first, -1), b = DirectMdct(second, 1);
    for (int k = 0; k < 128; ++k) {
        QVERIFY2(std::abs(coefs[std::size_t(2 * k)] - a[std::size_t(k)]) < 2e-5, qPrintable(QStringLiteral("first X[%1]").arg(k)));
        QVERIFY2(std::abs(coefs[std::size_t(2 * k + 1)] - b[std::size_t(k)]) < 2e-5, qPrintable(QStringLiteral("second X[%1]").arg(k)));
    }
}

QTEST_GUILESS_MAIN(TestTransform)
#include "tst_a52_transform.moc"
