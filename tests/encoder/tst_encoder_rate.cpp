// zarvo.exe -rate: the stream's rate whatever the input's, the music's pitch and
// length kept; an input already at that rate comes out as without the switch.

#include "ac3reader.h"
#include "encoderrun.h"
#include "wavmaker.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>

namespace {

constexpr double kToneHz = 1000.0;

// The tone's frequency from its zero crossings over [from, to).
double ToneFrequency(const std::vector<float>& samples, int rate, std::size_t from, std::size_t to)
{
    std::size_t first = 0, last = 0, crossings = 0;
    for (std::size_t i = from + 1; i < std::min(to, samples.size()); ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0)) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    return crossings < 3 ? 0.0 : double(crossings - 1) / 2.0 * rate / double(last - first);
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A tone per channel with a little noise-like detail, so that frames differ.
WavPlan TonePlan(int channels, int rate, double seconds)
{
    WavPlan plan;
    plan.channels = channels;
    plan.sampleRate = rate;
    plan.samples = std::int64_t(seconds * rate) + 333;
    plan.signal = [rate](int ch, std::int64_t i) {
        return 0.5 * std::sin(2 * std::numbers::pi * kToneHz * double(i) / rate) +
               0.02 * std::sin(double((i * 7919 + ch * 104729) % 65536));
    };
    return plan;
}

} // namespace

class TestEncoderRate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rateSetsTheStream_data();
    void rateSetsTheStream();
    void sameRateChangesNothing_data();
    void sameRateChangesNothing();
    void resampledRunsGiveTheSameBytesOnAnyThreads();
    void otherRatesAreRefused_data();
    void otherRatesAreRefused();

private:
    QTemporaryDir dir_;
};

void TestEncoderRate::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY2(QFile::exists(EncoderPath()), qPrintable(EncoderPath() + " is missing"));
}

void TestEncoderRate::rateSetsTheStream_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("inputRate");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("fscod");

    QTest::newRow("44.1 kHz stereo to 48 kHz") << 2 << 44100 << 48000 << 0;
    QTest::newRow("44.1 kHz 5.1 to 48 kHz") << 6 << 44100 << 48000 << 0;
    QTest::newRow("48 kHz stereo to 44.1 kHz") << 2 << 48000 << 44100 << 1;
    QTest::newRow("48 kHz mono to 32 kHz") << 1 << 48000 << 32000 << 2;
    // Without -rate 96 kHz would go to 48 kHz with a warning.
    QTest::newRow("96 kHz stereo to 44.1 kHz") << 2 << 96000 << 44100 << 1;
}

void TestEncoderRate::rateSetsTheStream()
{
    QFETCH(int, channels);
    QFETCH(int, inputRate);
    QFETCH(int, rate);
    QFETCH(int, fscod);
    const double seconds = 2.0;
    const QString in = dir_.filePath("tone.wav"), out = dir_.filePath("tone.ac3");
    QFile::remove(in);
    QFile::remove(out);
    QVERIFY(WriteWav(in, TonePlan(channels, inputRate, seconds)));

    const EncoderRun run = RunEncoder(WindowDefaults() + QStringList{"-rate", QString::number(rate), in, out});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.lines("warning").isEmpty(), qPrintable(run.lines("warning").join('\n')));

    const Ac3Stream stream = ReadAc3File(out);
    QVERIFY2(stream.error.isEmpty(), qPrintable(stream.error));
    for (const Ac3Frame& frame : stream.frames)
        QVERIFY2(frame.fscod == fscod, qPrintable(QStringLiteral("a frame carries fscod %1").arg(frame.fscod)));

    const DecodedAudio audio = DecodeAc3(out);
    QVERIFY2(audio.error.isEmpty(), qPrintable(audio.error));
    QCOMPARE(audio.sampleRate, rate);
    // The length in seconds is kept: the input's samples at the new rate, the look-ahead, and the last frame's padding.
    const double expected = (seconds * rate + 333.0 * rate / inputRate + 256) / 1536;
    QVERIFY2(std::abs(double(stream.frames.size()) - std::ceil(expected)) <= 1,
             qPrintable(QStringLiteral("%1 frames, expected about %2").arg(stream.frames.size()).arg(expected)));
    // A stream labelled with the new rate but holding the old samples would play the tone off pitch.
    const double hz = ToneFrequency(audio.channels[0], rate, std::size_t(rate / 4), std::size_t(rate * 7 / 4));
    QVERIFY2(std::abs(hz - kToneHz) < 2.0, qPrintable(QStringLiteral("the tone decodes at %1 Hz").arg(hz)));
    QVERIFY2(Rms(audio.channels[0], std::size_t(rate / 4), std::size_t(rate * 7 / 4)) > 0.3,
             "the tone lost its level");
}

void TestEncoderRate::sameRateChangesNothing_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QStringList>("switches");

    QTest::newRow("48 kHz stereo") << 2 << 48000 << QStringList{};
    QTest::newRow("44.1 kHz 5.1 at 448 kbit/s") << 6 << 44100 << QStringList{"-b", "448"};
    QTest::newRow("32 kHz stereo on two threads") << 2 << 32000 << QStringList{"-threads", "2"};
    QTest::newRow("48 kHz 5.1, block switching, three threads") << 6 << 48000 << QStringList{"-s", "1", "-threads", "3"};
}

void TestEncoderRate::sameRateChangesNothing()
{
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(QStringList, switches);
    const QString in = dir_.filePath("same.wav");
    QFile::remove(in);
    QVERIFY(WriteWav(in, TonePlan(channels, rate, 6.0)));

    QByteArray bytes[2];
    for (int forced = 0; forced < 2; ++forced) {
        const QString out = dir_.filePath(QStringLiteral("same%1.ac3").arg(forced));
        QFile::remove(out);
        const QStringList rateSwitch = forced ? QStringList{"-rate", QString::number(rate)} : QStringList{};
        const EncoderRun run = RunEncoder(WindowDefaults() + switches + rateSwitch + QStringList{in, out});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY2(run.lines("warning").isEmpty(), qPrintable(run.lines("warning").join('\n')));
        if (switches.contains("-threads"))
            QVERIFY2(run.lines("done: ").join(' ').contains(" threads"), "the run fell back to one thread");
        bytes[forced] = FileBytes(out);
    }
    QVERIFY(!bytes[0].isEmpty());
    QVERIFY2(bytes[0] == bytes[1], "-rate at the input's own rate changed the output");
}

// Resampling is done on one thread; asking for more must not change a byte.
void TestEncoderRate::resampledRunsGiveTheSameBytesOnAnyThreads()
{
    const QString in = dir_.filePath("threads.wav");
    QVERIFY(WriteWav(in, TonePlan(2, 44100, 6.0)));
    QByteArray first;
    for (const QString threads : {"1", "2", "0"}) {
        const QString out = dir_.filePath("threads" + threads + ".ac3");
        const EncoderRun run = RunEncoder(WindowDefaults() + QStringList{"-rate", "48000", "-threads", threads, in, out});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QByteArray bytes = FileBytes(out);
        if (first.isEmpty())
            first = bytes;
        QVERIFY2(bytes == first, qPrintable("-threads " + threads + " differs from -threads 1"));
    }
    QCOMPARE(ReadAc3(first).frames.front().sampleRate, 48000);
}

void TestEncoderRate::otherRatesAreRefused_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    const QString family = "AC-3 sample rates are 32000, 44100 and 48000 Hz";
    QTest::newRow("22050") << "22050" << family;
    QTest::newRow("96000") << "96000" << family;
    QTest::newRow("47999") << "47999" << family;
    QTest::newRow("0") << "0" << family;
    QTest::newRow("48 (kHz meant)") << "48" << family;
    QTest::newRow("text") << "48k" << "expected a whole number";
}

void TestEncoderRate::otherRatesAreRefused()
{
    QFETCH(QString, value);
    QFETCH(QString, message);
    const QString in = dir_.filePath("refused.wav"), out = dir_.filePath("refused.ac3");
    QVERIFY(WriteWav(in, TonePlan(2, 44100, 0.2)));
    const EncoderRun run = RunEncoder(QStringList{"-rate", value, in, out});
    QCOMPARE(run.exitCode, 1);
    const QStringList errors = run.lines("error: ");
    QVERIFY2(errors.size() == 1 && errors[0].contains("bad value '" + value + "' for -rate") &&
                 errors[0].contains(message),
             qPrintable(errors.join('\n')));
    QVERIFY(!QFile::exists(out));
}

QTEST_GUILESS_MAIN(TestEncoderRate)
#include "tst_encoder_rate.moc"
