// -dnorm auto: the programme's loudness measured against the EBU Tech 3341 cases that can be
// generated, and the dialogue level it gives read back from every frame.

#include "ac3reader.h"
#include "encoderrun.h"
#include "wavmaker.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>

namespace {

constexpr std::uint32_t kStereo = 0x3;
constexpr std::uint32_t k51 = 0x3F;   // FL FR FC LFE BL BR

// One stretch of a 1 kHz tone: its length and its peak level per channel (dBFS; -inf for none).
struct Stretch {
    double seconds;
    std::vector<double> dbfs;
};

// Samples of the stretches played one after the other.
WavPlan Tones(int rate, std::optional<std::uint32_t> mask, const std::vector<Stretch>& stretches)
{
    WavPlan plan;
    plan.channels = int(stretches.front().dbfs.size());
    plan.sampleRate = rate;
    plan.bits = 32;
    plan.floating = true;
    plan.mask = mask;
    std::vector<std::int64_t> ends;
    std::int64_t total = 0;
    for (const Stretch& s : stretches)
        ends.push_back(total += std::llround(s.seconds * rate));
    plan.samples = total;
    plan.signal = [=](int ch, std::int64_t i) {
        std::size_t k = 0;
        while (k + 1 < ends.size() && i >= ends[k])
            ++k;
        const double db = stretches[k].dbfs[std::size_t(ch)];
        return std::isfinite(db) ? std::pow(10.0, db / 20) * std::sin(2 * std::numbers::pi * 1000.0 * double(i) / rate)
                                 : 0.0;
    };
    return plan;
}

std::vector<double> Same(int channels, double dbfs) { return std::vector<double>(std::size_t(channels), dbfs); }

// The levels printed on the loudness line, in LKFS (NaN for "silent").
std::vector<double> PrintedLoudness(const EncoderRun& run)
{
    std::vector<double> levels;
    const QStringList lines = run.lines("loudness: ");
    if (lines.size() != 1)
        return levels;
    static const QRegularExpression number(R"((-?\d+\.\d) LKFS|silent)");
    for (auto it = number.globalMatch(lines.front()); it.hasNext();) {
        const auto m = it.next();
        levels.push_back(m.captured(1).isEmpty() ? std::nan("") : m.captured(1).toDouble());
    }
    return levels;
}

} // namespace

Q_DECLARE_METATYPE(WavPlan)

class TestEncoderLoudness : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void measuresTheProgramme_data();
    void measuresTheProgramme();
    void dualMonoMeasuresEachChannel();
    void badInputWarns_data();
    void badInputWarns();
    void threadsGiveTheSameBytes();
    void levelSetAfterwardsEqualsANumber_data();
    void levelSetAfterwardsEqualsANumber();
    void aNumberAfterAutoWins();

private:
    struct Encoded {
        EncoderRun run;
        Ac3Stream stream;
    };
    Encoded Encode(const WavPlan& plan, const QStringList& switches)
    {
        const QString in = dir_.filePath("in.wav"), out = dir_.filePath("out.ac3");
        QFile::remove(out);
        Encoded e;
        if (!WriteWav(in, plan))
            return e;
        e.run = RunEncoder(switches + QStringList{in, out}, 120000);
        e.stream = ReadAc3File(out);
        return e;
    }
    QTemporaryDir dir_;
};

void TestEncoderLoudness::measuresTheProgramme_data()
{
    QTest::addColumn<WavPlan>("plan");
    QTest::addColumn<double>("lkfs");
    QTest::addColumn<int>("dialnorm");
    const double off = -HUGE_VAL;
    QTest::newRow("stereo sine at -23 dBFS") << Tones(48000, kStereo, {{20, Same(2, -23)}}) << -23.0 << 23;
    QTest::newRow("stereo sine at -33 dBFS") << Tones(48000, kStereo, {{20, Same(2, -33)}}) << -33.0 << 31;
    QTest::newRow("-36/-23/-36 dBFS: the quiet ends fall under the relative gate")
        << Tones(48000, kStereo, {{10, Same(2, -36)}, {60, Same(2, -23)}, {10, Same(2, -36)}}) << -23.0 << 23;
    QTest::newRow("-72/-36/-23/-36/-72 dBFS: the absolute gate too")
        << Tones(48000, kStereo,
                 {{10, Same(2, -72)}, {10, Same(2, -36)}, {60, Same(2, -23)}, {10, Same(2, -36)}, {10, Same(2, -72)}})
        << -23.0 << 23;
    QTest::newRow("-26/-20/-26 dBFS: both gates pass all")
        << Tones(48000, kStereo, {{20, Same(2, -26)}, {20.1, Same(2, -20)}, {20, Same(2, -26)}}) << -23.0 << 23;
    // L R -28, C -24, surrounds -30 (weighted 1.41); the LFE, loud, is left out.
    QTest::newRow("5.1: surrounds weighted, LFE left out")
        << Tones(48000, k51, {{20, {-28, -28, -24, -10, -30, -30}}}) << -23.0 << 23;
    QTest::newRow("5.1 with a silent LFE") << Tones(48000, k51, {{20, {-28, -28, -24, off, -30, -30}}}) << -23.0 << 23;
    QTest::newRow("96 kHz: measured as resampled to 48 kHz") << Tones(96000, kStereo, {{20, Same(2, -23)}}) << -23.0
                                                              << 23;
    QTest::newRow("loud master at -5 dBFS") << Tones(48000, kStereo, {{20, Same(2, -5)}}) << -5.0 << 5;
    QTest::newRow("louder than -1 LKFS holds at 1") << Tones(48000, kStereo, {{20, Same(2, 0)}}) << 0.0 << 1;
}

void TestEncoderLoudness::measuresTheProgramme()
{
    QFETCH(WavPlan, plan);
    QFETCH(double, lkfs);
    QFETCH(int, dialnorm);
    const Encoded e = Encode(plan, {"-dnorm", "auto", "-b", "448"});
    QVERIFY2(e.run.exitCode == 0, e.run.err.constData());
    const QString warnings = e.run.lines("warning:").join('\n');
    QVERIFY2(!warnings.contains("silent") && !warnings.contains("400 ms"), qPrintable(warnings));
    const std::vector<double> printed = PrintedLoudness(e.run);
    QCOMPARE(printed.size(), std::size_t(1));
    QVERIFY2(std::abs(printed[0] - lkfs) <= 0.1 + 1e-9,
             qPrintable(QString("measured %1 LKFS, expected %2").arg(printed[0]).arg(lkfs)));
    QVERIFY2(e.stream.error.isEmpty(), qPrintable(e.stream.error));
    QVERIFY(!e.stream.frames.empty());
    for (const Ac3Frame& f : e.stream.frames)
        QCOMPARE(f.dialnorm, dialnorm);
}

void TestEncoderLoudness::dualMonoMeasuresEachChannel()
{
    // One channel heard alone: a sine at -20 dBFS is -23 LKFS, at -27 dBFS -30 LKFS.
    const Encoded e = Encode(Tones(48000, std::nullopt, {{20, {-20, -27}}}), {"-dnorm", "auto", "-acmod", "0"});
    QVERIFY2(e.run.exitCode == 0, e.run.err.constData());
    const std::vector<double> printed = PrintedLoudness(e.run);
    QCOMPARE(printed.size(), std::size_t(2));
    QVERIFY2(std::abs(printed[0] + 23) <= 0.1 && std::abs(printed[1] + 30) <= 0.1,
             qPrintable(e.run.lines("loudness:").join('\n')));
    QVERIFY(!e.stream.frames.empty());
    for (const Ac3Frame& f : e.stream.frames) {
        QCOMPARE(f.acmod, 0);
        QCOMPARE(f.dialnorm, 23);
        QCOMPARE(f.dialnorm2, 30);
    }
}

void TestEncoderLoudness::badInputWarns_data()
{
    QTest::addColumn<WavPlan>("plan");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<double>("lkfs");   // NaN: silent
    QTest::addColumn<int>("dialnorm");
    QTest::newRow("silence") << Tones(48000, kStereo, {{5, Same(2, -HUGE_VAL)}}) << "is silent" << std::nan("") << 31;
    QTest::newRow("below the absolute gate") << Tones(48000, kStereo, {{5, Same(2, -80)}}) << "is silent"
                                             << std::nan("") << 31;
    QTest::newRow("200 ms at -23 dBFS") << Tones(48000, kStereo, {{0.2, Same(2, -23)}}) << "shorter than 400 ms"
                                        << -23.0 << 23;
    QTest::newRow("10 ms at -23 dBFS") << Tones(48000, kStereo, {{0.01, Same(2, -23)}}) << "shorter than 400 ms"
                                       << -23.0 << 23;
}

void TestEncoderLoudness::badInputWarns()
{
    QFETCH(WavPlan, plan);
    QFETCH(QString, warning);
    QFETCH(double, lkfs);
    QFETCH(int, dialnorm);
    const Encoded e = Encode(plan, {"-dnorm", "auto"});
    QVERIFY2(e.run.exitCode == 0, e.run.err.constData());
    const QStringList warnings = e.run.lines("warning:");
    QVERIFY2(warnings.size() == 1 && warnings.front().contains(warning), qPrintable(warnings.join('\n')));
    const std::vector<double> printed = PrintedLoudness(e.run);
    QCOMPARE(printed.size(), std::size_t(1));
    if (std::isnan(lkfs))
        QVERIFY2(std::isnan(printed[0]), qPrintable(e.run.lines("loudness:").join('\n')));
    else
        QVERIFY2(std::abs(printed[0] - lkfs) <= 0.2, qPrintable(e.run.lines("loudness:").join('\n')));
    QVERIFY(!e.stream.frames.empty());
    QCOMPARE(e.stream.frames.front().dialnorm, dialnorm);
}

void TestEncoderLoudness::threadsGiveTheSameBytes()
{
    const WavPlan plan = Tones(48000, k51, {{8, {-20, -20, -24, -20, -30, -30}}, {8, Same(6, -40)}});
    QByteArray bytes[2];
    for (int t = 0; t < 2; ++t) {
        const Encoded e = Encode(plan, {"-dnorm", "auto", "-threads", QString::number(t + 1)});
        QVERIFY2(e.run.exitCode == 0, e.run.err.constData());
        QFile out(dir_.filePath("out.ac3"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        bytes[t] = out.readAll();
    }
    QVERIFY(!bytes[0].isEmpty());
    QVERIFY(bytes[0] == bytes[1]);
}

void TestEncoderLoudness::levelSetAfterwardsEqualsANumber_data()
{
    QTest::addColumn<WavPlan>("plan");
    QTest::addColumn<bool>("asFlac");       // decoded and streamed rather than read from the WAV
    QTest::addColumn<QStringList>("switches");
    const WavPlan surround = Tones(48000, k51, {{12, {-20, -20, -24, -20, -30, -30}}, {10, Same(6, -40)}});
    const WavPlan stereo = Tones(48000, kStereo, {{15, Same(2, -26)}, {5, Same(2, -12)}});
    QTest::newRow("5.1 WAV, 3 threads") << surround << false << QStringList{"-threads", "3"};
    QTest::newRow("5.1 FLAC, 3 threads") << surround << true << QStringList{"-threads", "3"};
    QTest::newRow("stereo 44.1 kHz FLAC") << Tones(44100, kStereo, {{20, Same(2, -17)}}) << true << QStringList{};
    QTest::newRow("stereo 22.05 kHz, resampled") << Tones(22050, kStereo, {{20, Same(2, -17)}}) << true
                                                 << QStringList{};
    QTest::newRow("stereo, -dcfilter 1") << stereo << false << QStringList{"-dcfilter", "1"};
    QTest::newRow("stereo FLAC, -q 300") << stereo << true << QStringList{"-q", "300"};
    QTest::newRow("stereo FLAC, gain words") << stereo << true << QStringList{"-dynrng", "2", "-threads", "2"};
}

// The level is measured beside the encode and written into the finished frames
// afterwards (with gain words, which depend on it, measured first): either way
// the bytes are those of the same level given as a number.
void TestEncoderLoudness::levelSetAfterwardsEqualsANumber()
{
    QFETCH(WavPlan, plan);
    QFETCH(bool, asFlac);
    QFETCH(QStringList, switches);
    const QString wav = dir_.filePath("level.wav"), flac = dir_.filePath("level.flac");
    QVERIFY(WriteWav(wav, plan));
    QFile::remove(flac);
    if (asFlac) {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-i", wav, "-c:a", "flac", flac});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    }
    const QString in = asFlac ? flac : wav;
    const QString autoOut = dir_.filePath("auto.ac3"), numberOut = dir_.filePath("number.ac3");
    QFile::remove(autoOut);
    QFile::remove(numberOut);
    const EncoderRun measured = RunEncoder(switches + QStringList{"-dnorm", "auto", in, autoOut}, 120000);
    QVERIFY2(measured.exitCode == 0, measured.err.constData());
    static const QRegularExpression level("dialogue level (\\d+)");
    const QRegularExpressionMatch m = level.match(measured.lines("loudness: ").value(0));
    QVERIFY2(m.hasMatch(), measured.out.constData());
    QVERIFY2(m.captured(1) != "31", "a level the frames are not first encoded with");
    const EncoderRun given = RunEncoder(switches + QStringList{"-dnorm", m.captured(1), in, numberOut}, 120000);
    QVERIFY2(given.exitCode == 0, given.err.constData());
    QFile a(autoOut), b(numberOut);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray autoBytes = a.readAll();
    QVERIFY(!autoBytes.isEmpty());
    QVERIFY2(autoBytes == b.readAll(), "-dnorm auto differs from the level it measured given as a number");
}

void TestEncoderLoudness::aNumberAfterAutoWins()
{
    const Encoded e = Encode(Tones(48000, kStereo, {{2, Same(2, -23)}}), {"-dnorm", "auto", "-dnorm", "20"});
    QVERIFY2(e.run.exitCode == 0, e.run.err.constData());
    QVERIFY(e.run.lines("loudness:").isEmpty());
    QVERIFY(!e.stream.frames.empty());
    QCOMPARE(e.stream.frames.front().dialnorm, 20);
}

QTEST_GUILESS_MAIN(TestEncoderLoudness)
#include "tst_encoder_loudness.moc"
