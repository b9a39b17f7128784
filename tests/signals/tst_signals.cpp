// The generated test material: the levels and shapes the tests and the benchmark rely on.

#include "testsignals.h"

#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// RMS in dB over the full-range channels (a full-scale sine reads -3 dB).
double RmsDb(const testsignals::Audio& audio, std::int64_t from, std::int64_t to)
{
    double sum = 0.0, count = 0.0;
    for (std::size_t ch = 0; ch < audio.channels.size(); ++ch) {
        if (audio.channels.size() == 6 && ch == 3)
            continue;
        for (std::int64_t i = from; i < to; ++i)
            sum += double(audio.channels[ch][std::size_t(i)]) * audio.channels[ch][std::size_t(i)];
        count += double(to - from);
    }
    return 10.0 * std::log10(std::max(sum / count, 1e-30));
}

float Peak(const testsignals::Audio& audio)
{
    float peak = 0.0f;
    for (const auto& channel : audio.channels)
        for (float v : channel)
            peak = std::max(peak, std::fabs(v));
    return peak;
}

} // namespace

class TestSignals : public QObject {
    Q_OBJECT

private slots:
    void levelsAndShape_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<double>("rmsDb");
        QTest::newRow("music, stereo 48 kHz") << "music" << 2 << 48000 << -20.0;
        QTest::newRow("music, 5.1 44.1 kHz") << "music" << 6 << 44100 << -20.0;
        QTest::newRow("speech, mono 32 kHz") << "speech" << 1 << 32000 << -22.0;
        QTest::newRow("white noise, stereo") << "white" << 2 << 48000 << -20.0;
        QTest::newRow("pink noise, 5.1") << "pink" << 6 << 48000 << -20.0;
    }
    void levelsAndShape()
    {
        QFETCH(QString, name);
        QFETCH(int, channels);
        QFETCH(int, sampleRate);
        QFETCH(double, rmsDb);
        const auto audio = testsignals::ByName(name.toStdString(), channels, sampleRate, 4.0);
        QCOMPARE(int(audio.channels.size()), channels);
        QCOMPARE(audio.Frames(), std::int64_t(4 * sampleRate));
        QVERIFY2(std::fabs(RmsDb(audio, 0, audio.Frames()) - rmsDb) < 0.5,
                 qPrintable(QString("RMS %1 dB").arg(RmsDb(audio, 0, audio.Frames()))));
        QVERIFY(Peak(audio) < 1.0f);
        // The same parameters give the same samples.
        QVERIFY(testsignals::ByName(name.toStdString(), channels, sampleRate, 4.0).channels == audio.channels);
    }

    void clicksStartWhereTheySay()
    {
        std::vector<std::int64_t> attacks;
        const auto audio = testsignals::Clicks(2, 48000, 5.0, &attacks);
        QVERIFY(attacks.size() >= 10);
        for (auto a : attacks) {
            // Near silence for 10 ms before, a sharp rise at the attack.
            QVERIFY(RmsDb(audio, a - 480, a) < -75.0);
            QVERIFY(std::fabs(audio.channels[0][std::size_t(a)]) > 0.1f || std::fabs(audio.channels[0][std::size_t(a + 1)]) > 0.1f);
        }
    }

    void steppedToneClimbsInSixDecibelSteps()
    {
        const auto audio = testsignals::SteppedTone(1, 48000, 0.5);
        QCOMPARE(audio.Frames(), std::int64_t(10 * 24000));
        for (int step = 0; step < 10; ++step) {
            const double peak = testsignals::kToneLowestDbfs + 6.0 * step;
            QCOMPARE(testsignals::SteppedTonePeakDbfs(std::int64_t(step) * 24000 + 100, 48000, 0.5), peak);
            QVERIFY(std::fabs(RmsDb(audio, step * 24000, step * 24000 + 24000) - (peak - 3.01)) < 0.05);
        }
    }

    void silenceThenMusicThenLoudNoise()
    {
        const auto audio = testsignals::SilenceMusicNoise(2, 48000, 6.0);
        QCOMPARE(RmsDb(audio, 0, 96000), -300.0);
        QVERIFY(std::fabs(RmsDb(audio, 96000, 192000) + 20.0) < 0.5);
        QVERIFY(std::fabs(RmsDb(audio, 192000, 288000) + 10.0) < 0.5);
    }
};

QTEST_APPLESS_MAIN(TestSignals)
#include "tst_signals.moc"
