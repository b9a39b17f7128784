// The block-switch detector: attacks found in their own block, steady sound never.

#include "testsignals.h"
#include "transient.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace {

using testsignals::Audio;

// Runs the detector over every frame of one channel as the encoder would: frame F sees the
// 256 samples before it (zeros before the start) and its 1536. Returns the flagged half-blocks
// (block k of frame F covers samples [256(6F + k), +256)).
std::set<std::int64_t> FlaggedHalfBlocks(const std::vector<float>& channel, int sampleRate)
{
    const a52::TransientDetector detector(sampleRate);
    std::set<std::int64_t> flagged;
    std::vector<float> frame(a52::kTransientInputSamples);
    const std::int64_t frames = std::int64_t(channel.size()) / 1536;
    for (std::int64_t f = 0; f < frames; ++f) {
        for (int i = 0; i < a52::kTransientInputSamples; ++i) {
            const std::int64_t at = f * 1536 - 256 + i;
            frame[std::size_t(i)] = at < 0 ? 0.0f : channel[std::size_t(at)];
        }
        const auto blocks = detector.Detect(frame);
        for (int k = 0; k < 6; ++k)
            if (blocks[std::size_t(k)])
                flagged.insert(6 * f + k);
    }
    return flagged;
}

Audio Tone(double hz, double peakDbfs, int sampleRate, double seconds)
{
    Audio audio = testsignals::WhiteNoise(1, sampleRate, seconds, -200.0);
    const double amplitude = std::pow(10.0, peakDbfs / 20.0);
    for (std::size_t i = 0; i < audio.channels[0].size(); ++i)
        audio.channels[0][i] = float(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / sampleRate + 0.3));
    return audio;
}

QString Describe(const std::set<std::int64_t>& blocks)
{
    QStringList list;
    for (auto b : blocks)
        list << QString::number(b);
    return list.join(' ');
}

} // namespace

class TestTransient : public QObject {
    Q_OBJECT

private slots:
    void clicksAreFoundInTheirOwnBlock_data()
    {
        QTest::addColumn<int>("sampleRate");
        QTest::newRow("48 kHz") << 48000;
        QTest::newRow("44.1 kHz") << 44100;
        QTest::newRow("32 kHz") << 32000;
    }
    void clicksAreFoundInTheirOwnBlock()
    {
        QFETCH(int, sampleRate);
        std::vector<std::int64_t> attacks;
        const Audio clicks = testsignals::Clicks(1, sampleRate, 6.0, &attacks);
        std::set<std::int64_t> expected;
        for (auto a : attacks)
            expected.insert(a / 256);
        QVERIFY(expected.size() > 10);
        const auto flagged = FlaggedHalfBlocks(clicks.channels[0], sampleRate);
        QVERIFY2(flagged == expected,
                 qPrintable("flagged: " + Describe(flagged) + "\nexpected: " + Describe(expected)));
    }

    void attackFromDigitalSilenceIsFound()
    {
        // The first frame: the look-back is the zeros before the file, the click lands in block 3.
        std::vector<float> channel(3 * 1536, 0.0f);
        for (int i = 0; i < 200; ++i)
            channel[std::size_t(256 * 3 + 100 + i)] = float(0.5 * std::exp(-i / 40.0) * ((i & 1) ? 1 : -1));
        QCOMPARE(FlaggedHalfBlocks(channel, 48000), (std::set<std::int64_t>{3}));
    }

    void steadySoundIsNeverFlagged_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("sampleRate");
        QTest::newRow("100 Hz at -1 dBFS") << "tone 100" << 48000;
        QTest::newRow("1 kHz at -1 dBFS") << "tone 1000" << 48000;
        QTest::newRow("9 kHz at -1 dBFS (above the high-pass)") << "tone 9000" << 48000;
        QTest::newRow("15 kHz at -1 dBFS, 32 kHz rate") << "tone 15000" << 32000;
        QTest::newRow("white noise") << "white" << 48000;
        QTest::newRow("pink noise") << "pink" << 44100;
        QTest::newRow("loud white noise") << "loud white" << 32000;
        QTest::newRow("digital silence") << "silence" << 48000;
    }
    void steadySoundIsNeverFlagged()
    {
        QFETCH(QString, signal);
        QFETCH(int, sampleRate);
        Audio audio;
        if (signal.startsWith("tone "))
            audio = Tone(signal.mid(5).toDouble(), -1.0, sampleRate, 10.0);
        else if (signal == "white")
            audio = testsignals::WhiteNoise(1, sampleRate, 20.0, -20.0);
        else if (signal == "loud white")
            audio = testsignals::WhiteNoise(1, sampleRate, 20.0, -6.0);
        else if (signal == "pink")
            audio = testsignals::PinkNoise(1, sampleRate, 20.0, -20.0);
        else
            audio = testsignals::WhiteNoise(1, sampleRate, 5.0, -400.0);
        // The start of a tone from silence is an attack; everything after must stay quiet.
        auto flagged = FlaggedHalfBlocks(audio.channels[0], sampleRate);
        flagged.erase(0);
        QVERIFY2(flagged.empty(), qPrintable("flagged half-blocks: " + Describe(flagged)));
    }

    void frameTooShortIsRefused()
    {
        const a52::TransientDetector detector(48000);
        std::vector<float> shortFrame(1536);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, detector.Detect(shortFrame));
    }
};

QTEST_APPLESS_MAIN(TestTransient)
#include "tst_a52_transient.moc"
