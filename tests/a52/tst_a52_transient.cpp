// The block-switch detector: attacks whose pre-echo would be heard are found in their own block;
// steady sound and the onsets of tonal notes keep long blocks.

#include "testsignals.h"
#include "transient.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <set>

namespace {

using testsignals::Audio;

// Runs the detector over every frame of one channel as the encoder would: frame F sees the
// 256 samples before it (zeros before the start) and its 1536. Returns the flagged half-blocks
// (block k of frame F covers samples [256(6F + k), +256)).
enum class Stage { ShortBlocks, Onsets };

std::set<std::int64_t> FlaggedHalfBlocks(const std::vector<float>& channel, int sampleRate,
                                         double kbpsPerChannel = a52::transient::kAudibleRiseKbpsPerChannel,
                                         Stage stage = Stage::ShortBlocks)
{
    const a52::TransientDetector detector(sampleRate, kbpsPerChannel);
    std::set<std::int64_t> flagged;
    std::vector<float> frame(a52::kTransientInputSamples);
    const std::int64_t frames = std::int64_t(channel.size()) / 1536;
    for (std::int64_t f = 0; f < frames; ++f) {
        for (int i = 0; i < a52::kTransientInputSamples; ++i) {
            const std::int64_t at = f * 1536 - 256 + i;
            frame[std::size_t(i)] = at < 0 ? 0.0f : channel[std::size_t(at)];
        }
        const auto blocks = stage == Stage::ShortBlocks ? detector.Detect(frame) : detector.Onsets(frame);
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

enum class Instrument { Piano, Harpsichord };

// Adds a note starting at sample `at`, its peak at `peakDbfs`: harmonics over a short attack and
// a decay, with the noise of the hammer or the plectrum at its start. The piano's partials fall
// off quickly, slightly stretched; the harpsichord's reach far up and it starts in 0.5 ms.
void AddNote(std::vector<float>& channel, int sampleRate, std::int64_t at, double hz, double peakDbfs,
             Instrument instrument, std::uint32_t seed)
{
    const bool piano = instrument == Instrument::Piano;
    const double attackSeconds = piano ? 0.002 : 0.0005;
    const std::size_t length = std::min(channel.size() - std::size_t(at), std::size_t(2 * sampleRate));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> phase(0.0, 2 * std::numbers::pi), noise(-1.0, 1.0);
    std::vector<double> note(length, 0.0);
    for (int k = 1; k < 60; ++k) {
        const double f = piano ? k * hz * std::sqrt(1 + 0.0004 * k * k) : k * hz;
        if (f > 0.4 * sampleRate)
            break;
        const double amplitude = piano ? std::pow(k, -1.3) * (k < 8 ? 1.0 : std::exp(-(k - 8) / 6.0)) : std::pow(k, -0.8);
        const double decay = piano ? 1.2 + 0.25 * k : 2.0 + 0.15 * k;
        const double p = phase(random);
        for (std::size_t i = 0; i < length; ++i) {
            const double t = double(i) / sampleRate;
            note[i] += amplitude * std::sin(2 * std::numbers::pi * f * t + p) * std::exp(-decay * t);
        }
    }
    const double strike = piano ? 0.03 : 0.05, strikeSeconds = piano ? 0.004 : 0.002;
    for (std::size_t i = 0; i < length; ++i) {
        const double t = double(i) / sampleRate;
        note[i] = note[i] * std::min(1.0, t / attackSeconds) + strike * noise(random) * std::exp(-t / strikeSeconds);
    }
    const double peak = *std::max_element(note.begin(), note.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    const double gain = std::pow(10.0, peakDbfs / 20.0) / std::fabs(peak);
    for (std::size_t i = 0; i < length; ++i)
        channel[std::size_t(at) + i] += float(gain * note[i]);
}

// Castanet-like clicks in noise 70 dB down: resonances at 2.2, 4.3 and 7 kHz that die away in a
// few milliseconds, in pairs 30 ms apart. `attacks` receives where each click starts.
std::vector<float> Castanets(int sampleRate, double seconds, std::vector<std::int64_t>& attacks)
{
    std::vector<float> channel(std::size_t(seconds * sampleRate));
    std::mt19937 random(11);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (float& v : channel)
        v = float(0.0003 * uniform(random));
    for (std::int64_t at = sampleRate / 10; at + sampleRate / 10 < std::int64_t(channel.size());
         at += std::int64_t(0.3 * sampleRate)) {
        for (const std::int64_t start : {at, at + std::int64_t(0.03 * sampleRate)}) {
            attacks.push_back(start);
            for (int i = 0; i < sampleRate / 50; ++i) {
                const double t = double(i) / sampleRate;
                const double ring = std::sin(2 * std::numbers::pi * 2200 * t) + 0.7 * std::sin(2 * std::numbers::pi * 4300 * t) +
                                    0.5 * std::sin(2 * std::numbers::pi * 7000 * t);
                channel[std::size_t(start + i)] += float(0.3 * (ring * std::exp(-t / 0.003) + uniform(random) * std::exp(-t / 0.0008)));
            }
        }
    }
    return channel;
}

// A snare-like hit at `at`: a 190 Hz body and a noise burst, both dying away within 0.1 s.
void AddDrumHit(std::vector<float>& channel, int sampleRate, std::int64_t at, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (int i = 0; i < sampleRate / 5 && at + i < std::int64_t(channel.size()); ++i) {
        const double t = double(i) / sampleRate;
        const double body = std::sin(2 * std::numbers::pi * 190 * t) * std::exp(-t / 0.04);
        channel[std::size_t(at + i)] += float(0.4 * body + 0.3 * uniform(random) * std::exp(-t / 0.03));
    }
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

    // A long block spreads the noise of a note's onset before it, but below 2 kHz, under what
    // sounded before, or under the note itself as it sustains, that noise is not heard, while
    // short blocks would lose the frequency resolution tonal music needs.
    void tonalOnsetsKeepLongBlocks_data()
    {
        QTest::addColumn<int>("instrument");
        QTest::addColumn<double>("hz");
        QTest::addColumn<bool>("overChord");
        QTest::newRow("piano A3 from silence") << int(Instrument::Piano) << 220.0 << false;
        QTest::newRow("piano A1 from silence") << int(Instrument::Piano) << 55.0 << false;
        QTest::newRow("piano C7 from silence") << int(Instrument::Piano) << 2093.0 << false;
        QTest::newRow("piano E5 over a chord") << int(Instrument::Piano) << 659.0 << true;
        QTest::newRow("harpsichord A4 from silence") << int(Instrument::Harpsichord) << 440.0 << false;
        QTest::newRow("harpsichord D3 over a chord") << int(Instrument::Harpsichord) << 147.0 << true;
    }
    void tonalOnsetsKeepLongBlocks()
    {
        QFETCH(int, instrument);
        QFETCH(double, hz);
        QFETCH(bool, overChord);
        constexpr int rate = 48000;
        std::vector<float> channel(3 * rate, 0.0f);
        const auto kind = Instrument(instrument);
        if (overChord)
            for (const double chord : {hz * 0.75, hz * 1.0 / 1.19, hz * 0.5})
                AddNote(channel, rate, 0, chord, -14.0, kind, std::uint32_t(chord));
        // Onsets at several places of a frame, each on its own.
        for (std::int64_t at = rate / 2 + 100; at < 2 * rate; at += rate / 2 + 300)
            AddNote(channel, rate, at, hz, -6.0, kind, std::uint32_t(at));
        auto flagged = FlaggedHalfBlocks(channel, rate);
        if (overChord)
            flagged.erase(0); // the chord's own start
        QVERIFY2(flagged.empty(), qPrintable("flagged half-blocks: " + Describe(flagged)));
    }

    void castanetsAreFoundInTheirOwnBlock()
    {
        constexpr int rate = 48000;
        std::vector<std::int64_t> attacks;
        const auto channel = Castanets(rate, 4.0, attacks);
        std::set<std::int64_t> expected;
        for (auto a : attacks)
            expected.insert(a / 256);
        const auto flagged = FlaggedHalfBlocks(channel, rate);
        QVERIFY2(flagged == expected,
                 qPrintable("flagged: " + Describe(flagged) + "\nexpected: " + Describe(expected)));
    }

    // A drum hit is an onset in its own block, over a soft wash as over a hi-hat's, where it
    // keeps long blocks (short ones would cost more there than they save). On a held chord
    // neither stage acts after its start, nor on applause, wherever its claps fall in the frame.
    void drumHitsAreOnsetsAndHeldChordsNothing_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("stage");
        QTest::addColumn<bool>("acts");
        QTest::newRow("drum hits: onsets") << "drums" << int(Stage::Onsets) << true;
        QTest::newRow("drum hits over a hi-hat: onsets") << "drums over hi-hat" << int(Stage::Onsets) << true;
        QTest::newRow("drum hits over a hi-hat: no short blocks") << "drums over hi-hat" << int(Stage::ShortBlocks) << false;
        QTest::newRow("applause: no onsets") << "applause" << int(Stage::Onsets) << false;
        QTest::newRow("applause, claps late in the frame: no onsets") << "late applause" << int(Stage::Onsets) << false;
        QTest::newRow("held piano chord: short blocks") << "chord" << int(Stage::ShortBlocks) << false;
        QTest::newRow("held piano chord: onsets") << "chord" << int(Stage::Onsets) << false;
    }
    void drumHitsAreOnsetsAndHeldChordsNothing()
    {
        QFETCH(QString, signal);
        QFETCH(int, stage);
        QFETCH(bool, acts);
        constexpr int rate = 48000;
        std::vector<float> channel(3 * rate, 0.0f);
        std::set<std::int64_t> hits;
        if (signal.startsWith("drums")) {
            std::mt19937 random(5);
            std::uniform_real_distribution<double> uniform(-1.0, 1.0);
            if (signal == "drums over hi-hat") {
                // A hi-hat's wash: noise above about 6 kHz at -33 dBFS (differenced twice).
                double x1 = 0, x2 = 0;
                for (float& v : channel) {
                    const double x = uniform(random);
                    v = float(0.02 * (x - 2 * x1 + x2));
                    x2 = x1;
                    x1 = x;
                }
            } else {
                for (float& v : channel)
                    v = float(0.003 * uniform(random)); // a soft cymbal's wash
            }
            for (std::int64_t at = rate / 3 + 77; at + rate / 5 < std::int64_t(channel.size()); at += rate / 3 + 190) {
                AddDrumHit(channel, rate, at, std::uint32_t(at));
                hits.insert(at / 256);
            }
        } else if (signal.endsWith("applause")) {
            // Claps 13 dB over the crowd's noise, dying within 2 ms, in nearly every frame;
            // early in their frames, where what follows them is seen in full, or late, where
            // only a few milliseconds are.
            const bool late = signal == "late applause";
            std::mt19937 random(9);
            std::uniform_real_distribution<double> uniform(-1.0, 1.0);
            for (float& v : channel)
                v = float(0.03 * uniform(random));
            for (std::int64_t frame = 1; frame + 1 < std::int64_t(channel.size()) / 1536; ++frame)
                for (const std::int64_t offset : {100 + 7 * frame % 200, (late ? 1150 : 700) + 13 * frame % (late ? 100 : 200)})
                    for (int i = 0; i < 480; ++i)
                        channel[std::size_t(1536 * frame + offset + i)] += float(0.3 * std::exp(-i / 48.0) * uniform(random));
        } else {
            for (const double chord : {220.0, 277.2, 329.6})
                AddNote(channel, rate, 0, chord, -12.0, Instrument::Piano, std::uint32_t(chord));
        }
        auto flagged = FlaggedHalfBlocks(channel, rate, a52::transient::kAudibleRiseKbpsPerChannel, Stage(stage));
        flagged.erase(0); // the signal's own start
        const auto expected = acts ? hits : std::set<std::int64_t>{};
        QVERIFY(!acts || expected.size() >= 2);
        QVERIFY2(flagged == expected, qPrintable("flagged: " + Describe(flagged) + "\nexpected: " + Describe(expected)));
    }

    // With more bits a sample a long block's noise lies further under an attack, so the
    // attack must rise further above what masks its pre-echo before short blocks pay.
    void neededRiseGrowsWithTheBits_data()
    {
        QTest::addColumn<double>("riseDb");   // the burst's start over the steady noise
        QTest::addColumn<double>("kbpsPerChannel");
        QTest::addColumn<bool>("found");
        QTest::newRow("33 dB at 64 kbit/s a channel: short blocks") << 33.0 << 64.0 << true;
        QTest::newRow("33 dB at 128 kbit/s a channel: long blocks") << 33.0 << 128.0 << false;
        QTest::newRow("40 dB at 192 kbit/s a channel: short blocks") << 40.0 << 192.0 << true;
    }
    void neededRiseGrowsWithTheBits()
    {
        QFETCH(double, riseDb);
        QFETCH(double, kbpsPerChannel);
        QFETCH(bool, found);
        constexpr int rate = 48000;
        Audio audio = testsignals::WhiteNoise(1, rate, 4.0, -50.0);
        auto& channel = audio.channels[0];
        std::mt19937 random(5);
        std::normal_distribution<double> noise(0.0, 1.0);
        const double gain = std::pow(10.0, (-50.0 + riseDb) / 20.0);
        std::set<std::int64_t> bursts;
        for (std::int64_t at = rate / 4 + 77; at + rate / 10 < std::int64_t(channel.size()); at += rate / 2) {
            bursts.insert(at / 256);
            for (int i = 0; i < 480; ++i)
                channel[std::size_t(at + i)] += float(gain * noise(random) * std::exp(-i / 60.0));
        }
        const auto flagged = FlaggedHalfBlocks(channel, rate, kbpsPerChannel);
        const std::set<std::int64_t> expected = found ? bursts : std::set<std::int64_t>{};
        QVERIFY2(flagged == expected, qPrintable("flagged: " + Describe(flagged) + "\nexpected: " + Describe(expected)));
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
