// zarvo.exe at the lowest bit rate it accepts: whatever the arrangement and the switches that
// cost bits, a signal made to be dear in every way encodes to its end.

#include "ac3reader.h"
#include "encoderrun.h"
#include "wavmaker.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 48000;

std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    std::uint32_t h = a * 2654435761u ^ b * 40503u ^ c * 9176u ^ 0x9e3779b9u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    return h ^ (h >> 16);
}

// A second each of: every channel's own noise at a level of its own in every 256-sample block
// (silence among them); one noise in every channel, each scaled anew in every block; a comb
// of tones over the band with a little noise; a full-scale sine, then bursts of noise.
std::vector<std::vector<float>> DearSignal(int channels)
{
    const int n = kRate;
    std::vector<std::vector<float>> out(std::size_t(channels), std::vector<float>(std::size_t(4 * n)));
    std::uint32_t seed = 7;
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(std::int32_t(seed)) / 2147483648.0f * 0.95f;
    };
    constexpr float kApart[4] = {1.0f, 0.1f, 0.0f, 0.5f};
    constexpr float kCopies[4] = {1.0f, 0.3f, 0.05f, 0.7f};
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            out[std::size_t(ch)][std::size_t(i)] = kApart[Hash(std::uint32_t(ch), std::uint32_t(i / 256), 1) % 4] * noise();
    for (int i = 0; i < n; ++i) {
        const float common = noise();
        for (int ch = 0; ch < channels; ++ch)
            out[std::size_t(ch)][std::size_t(n + i)] = kCopies[Hash(std::uint32_t(ch), std::uint32_t(i / 256), 2) % 4] * common;
    }
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / kRate;
            double sum = 0, hz = 50.0 * (1 + 0.01 * ch);
            for (int k = 0; k < 40; ++k, hz *= 1.19)
                sum += std::sin(2 * std::numbers::pi * hz * t + Hash(std::uint32_t(ch), std::uint32_t(k), 3) % 628 / 100.0);
            out[std::size_t(ch)][std::size_t(2 * n + i)] = float(std::clamp(sum / 40 * 2.5 + 0.05 * noise(), -0.95, 0.95));
        }
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            out[std::size_t(ch)][std::size_t(3 * n + i)] =
                i < n / 2 ? float(0.95 * std::sin(2 * std::numbers::pi * 1000.0 * i / kRate))
                          : ((i / 128) % 3 == 0 ? noise() : 0.0f);
    return out;
}

} // namespace

class TestEncoderLowRates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lowestAcceptedRateEncodesToTheEnd_data();
    void lowestAcceptedRateEncodesToTheEnd();

private:
    QTemporaryDir dir_;
};

void TestEncoderLowRates::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Without a mask a WAV of the arrangement's channel count is taken as -acmod says.
    for (int channels = 1; channels <= 6; ++channels) {
        const auto signal = std::make_shared<std::vector<std::vector<float>>>(DearSignal(channels));
        WavPlan plan;
        plan.channels = channels;
        plan.samples = std::int64_t((*signal)[0].size());
        plan.signal = [signal](int ch, std::int64_t i) { return double((*signal)[std::size_t(ch)][std::size_t(i)]); };
        QVERIFY(WriteWav(dir_.filePath(QString("dear%1.wav").arg(channels)), plan));
    }
}

void TestEncoderLowRates::lowestAcceptedRateEncodesToTheEnd_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<QStringList>("switches");

    const int counts[8] = {2, 1, 2, 3, 3, 4, 4, 5};
    const QList<QPair<const char*, QStringList>> extras = {
        {"", {}}, {"-s 1", {"-s", "1"}}, {"-dynrng 1", {"-dynrng", "1"}}, {"-xbsi1 1", {"-xbsi1", "1"}}};
    for (int acmod = 0; acmod < 8; ++acmod)
        for (int lfe = 0; lfe < 2; ++lfe)
            for (const int w : {-1, 20, 40, 60})
                for (const auto& [name, extra] : extras)
                    QTest::addRow("-acmod %d -lfe %d -w %d %s", acmod, lfe, w, name)
                        << counts[acmod] + lfe
                        << QStringList{"-acmod", QString::number(acmod), "-lfe", QString::number(lfe), "-w",
                                       QString::number(w)} + extra;
}

// The run is asked for 32 kbit/s; when refused it names the lowest it accepts, and at that
// rate every frame must fit.
void TestEncoderLowRates::lowestAcceptedRateEncodesToTheEnd()
{
    QFETCH(int, channels);
    QFETCH(QStringList, switches);
    const QString in = dir_.filePath(QString("dear%1.wav").arg(channels));
    const QString out = dir_.filePath("out.ac3");
    QFile::remove(out);
    QString rate = "32";
    EncoderRun run = RunEncoder(switches + QStringList{"-b", rate, in, out});
    if (run.exitCode == 1) {
        const QRegularExpressionMatch lowest =
            QRegularExpression("the lowest bit rate it can use is ([0-9]+) kbit/s").match(QString::fromUtf8(run.err));
        QVERIFY2(lowest.hasMatch(), run.err.constData());
        rate = lowest.captured(1);
        run = RunEncoder(switches + QStringList{"-b", rate, in, out});
    }
    QVERIFY2(run.exitCode == 0, qPrintable("-b " + rate + ": " + QString::fromUtf8(run.err)));
    const Ac3Stream stream = ReadAc3File(out);
    QVERIFY2(stream.error.isEmpty(), qPrintable(stream.error));
    QCOMPARE(qint64(stream.frames.size()), (4 * kRate + 256 + 1535) / 1536);
}

QTEST_GUILESS_MAIN(TestEncoderLowRates)
#include "tst_encoder_lowrates.moc"
