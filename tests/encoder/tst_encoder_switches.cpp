// zarvo.exe's strategy switches as a decoder hears them: DRC gain words, variable bit rate,
// block switching, variable bandwidth and the fast allocation, each decoded by FFmpeg.

#include "ac3reader.h"
#include "drc.h"
#include "encoderrun.h"
#include "signalwav.h"
#include "testsignals.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

namespace {

constexpr int kLag = 256; // decoded output starts this many samples after the input

struct Encoded {
    EncoderRun run;
    QByteArray bytes;
    Ac3Stream stream;
};

Encoded Encode(const QString& in, const QString& out, const QStringList& switches,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QFile::remove(out);
    Encoded e;
    e.run = RunEncoder(switches + QStringList{in, out}, 120000, env);
    QFile file(out);
    if (file.open(QIODevice::ReadOnly))
        e.bytes = file.readAll();
    e.stream = ReadAc3(e.bytes);
    return e;
}

double Energy(const std::vector<float>& v, std::int64_t from, std::int64_t to)
{
    double sum = 0;
    for (std::int64_t i = std::max<std::int64_t>(0, from); i < std::min<std::int64_t>(to, std::int64_t(v.size())); ++i)
        sum += double(v[std::size_t(i)]) * v[std::size_t(i)];
    return sum;
}

// A tone of `hz` at `dbfs` in every channel (two seconds), with a second one when `trebleHz` > 0.
testsignals::Audio Tones(int channels, double hz, double dbfs, double trebleHz, double trebleDbfs)
{
    testsignals::Audio a;
    const double amp = std::pow(10.0, dbfs / 20), trebleAmp = std::pow(10.0, trebleDbfs / 20);
    a.channels.assign(std::size_t(channels), std::vector<float>(std::size_t(2 * a.sampleRate)));
    for (auto& ch : a.channels)
        for (std::size_t i = 0; i < ch.size(); ++i) {
            const double t = double(i) / a.sampleRate;
            ch[i] = float(amp * std::sin(2 * M_PI * hz * t) + (trebleHz > 0 ? trebleAmp * std::sin(2 * M_PI * trebleHz * t) : 0.0));
        }
    return a;
}

// Power of the `hz` component of channel `ch` over [from, to), by correlation.
double TonePower(const std::vector<float>& v, double hz, int rate, std::int64_t from, std::int64_t to)
{
    double re = 0, im = 0;
    for (std::int64_t i = from; i < to; ++i) {
        re += v[std::size_t(i)] * std::cos(2 * M_PI * hz * double(i) / rate);
        im += v[std::size_t(i)] * std::sin(2 * M_PI * hz * double(i) / rate);
    }
    return (re * re + im * im) / double(to - from) / double(to - from);
}

// Error energy below 12 kHz in the 5 ms before each attack against the input's in the 5 ms
// after it, in dB. The treble is left out: a band that ends lower (as the automatic bandwidth
// has it where the treble is not heard) rings there before a click, inaudibly.
double PreEchoDb(const testsignals::Audio& input, const DecodedAudio& decoded, const std::vector<std::int64_t>& attacks)
{
    const std::int64_t window = input.sampleRate / 200;
    // A windowed-sinc low-pass at 12 kHz.
    constexpr int kHalf = 48;
    std::vector<double> taps;
    for (int k = -kHalf; k <= kHalf; ++k) {
        const double x = 2.0 * 12000.0 / input.sampleRate * k;
        const double sinc = k == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
        const double hann = 0.5 + 0.5 * std::cos(M_PI * k / (kHalf + 1));
        taps.push_back(2.0 * 12000.0 / input.sampleRate * sinc * hann);
    }
    double error = 0, energy = 0;
    for (std::size_t ch = 0; ch < input.channels.size(); ++ch)
        for (const std::int64_t at : attacks) {
            if (at + window + kLag + kHalf >= std::int64_t(decoded.channels[ch].size()) || at - window - kHalf < 0)
                continue;
            for (std::int64_t j = at - window; j < at; ++j) {
                double e = 0;
                for (int k = -kHalf; k <= kHalf; ++k)
                    e += taps[std::size_t(k + kHalf)] *
                         (decoded.channels[ch][std::size_t(j + k + kLag)] - input.channels[ch][std::size_t(j + k)]);
                error += e * e;
            }
            energy += Energy(input.channels[ch], at, at + window);
        }
    return 10 * std::log10(std::max(error, 1e-30) / std::max(energy, 1e-30));
}

// Stereo drum hits over a hi-hat's wash (noise above about 6 kHz), or a chord of three
// partial-rich notes held for the whole signal (faded in over 0.1 s), two seconds; `onsets` receives each hit.
testsignals::Audio HitsOrChord(bool hits, std::vector<std::int64_t>& onsets)
{
    testsignals::Audio a;
    a.channels.assign(2, std::vector<float>(std::size_t(2 * a.sampleRate)));
    std::mt19937 random(3);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    double x1 = 0, x2 = 0;
    for (std::size_t i = 0; i < a.channels[0].size(); ++i) {
        const double t = double(i) / a.sampleRate;
        double v = 0;
        if (hits) {
            const double x = uniform(random);
            v = 0.02 * (x - 2 * x1 + x2);
            x2 = x1;
            x1 = x;
        } else {
            for (const double hz : {220.0, 277.2, 329.6})
                for (int k = 1; k <= 8; ++k)
                    v += 0.03 / k * std::sin(2 * M_PI * k * hz * t + k);
            v *= std::min(1.0, t / 0.1); // faded in
        }
        a.channels[0][i] = a.channels[1][i] = float(v);
    }
    if (hits)
        for (std::int64_t at = a.sampleRate / 4 + 77; at + a.sampleRate / 5 < std::int64_t(a.channels[0].size());
             at += a.sampleRate / 4 + 190) {
            onsets.push_back(at);
            for (int i = 0; i < a.sampleRate / 5; ++i) {
                const double t = double(i) / a.sampleRate;
                const double hit = 0.4 * std::sin(2 * M_PI * 190 * t) * std::exp(-t / 0.04) +
                                   0.3 * uniform(random) * std::exp(-t / 0.03);
                for (auto& ch : a.channels)
                    ch[std::size_t(at + i)] += float(hit);
            }
        }
    return a;
}

} // namespace

class TestEncoderSwitches : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void drcGainFollowsTheProfile_data();
    void drcGainFollowsTheProfile();
    void vbrFrameSizesFollowTheMaterial();
    void blockSwitchingCutsPreEcho_data();
    void blockSwitchingCutsPreEcho();
    void onsetsInLongBlocksLoseTheirPreEcho_data();
    void onsetsInLongBlocksLoseTheirPreEcho();
    void variableBandwidthChangesBetweenFrames();
    void automaticBandwidthKeepsAudibleTreble_data();
    void automaticBandwidthKeepsAudibleTreble();
    void copiesCoupleWhereTheRateWouldNot_data();
    void copiesCoupleWhereTheRateWouldNot();
    void fastAllocationDecodes();

private:
    QTemporaryDir dir_;
};

void TestEncoderSwitches::drcGainFollowsTheProfile_data()
{
    QTest::addColumn<int>("profile");
    for (const auto& [name, profile] : {std::pair{"music light", 0}, {"music standard", 1}, {"film light", 2},
                                        {"film standard", 3}, {"speech", 4}, {"none", 5}})
        QTest::newRow(name) << profile;
}

// The gain the decoder applies (gain words used against ignored) on a tone stepped from -60 to
// -6 dBFS follows the profile's static curve once each step has settled.
void TestEncoderSwitches::drcGainFollowsTheProfile()
{
    QFETCH(int, profile);
    constexpr double step = 1.5;
    const QString in = dir_.filePath("tone.wav");
    if (!QFile::exists(in))
        QVERIFY(WriteSignalWav(in, testsignals::SteppedTone(1, 48000, step)));
    const QString out = dir_.filePath(QStringLiteral("drc%1.ac3").arg(profile));
    const Encoded e = Encode(in, out, {"-b", "96", "-dnorm", "31", "-dynrng", QString::number(profile)});
    QVERIFY2(e.run.exitCode == 0, e.run.err.constData());
    QVERIFY(e.run.lines("warning: ").isEmpty());
    QVERIFY2(e.stream.error.isEmpty(), qPrintable(e.stream.error));
    QCOMPARE(e.stream.frames.front().dynrng.has_value(), profile < 5);

    const DecodedAudio applied = DecodeAc3(out, 1.0), ignored = DecodeAc3(out, 0.0);
    QVERIFY2(applied.error.isEmpty() && ignored.error.isEmpty(), qPrintable(applied.error + ignored.error));
    const auto stepSamples = std::int64_t(step * 48000);
    for (std::int64_t start = 0; start + stepSamples <= std::int64_t(48000 * 10 * step); start += stepSamples) {
        const std::int64_t from = start + stepSamples / 2 + kLag, to = start + stepSamples + kLag;
        const double gain = 10 * std::log10(Energy(applied.channels[0], from, to) / Energy(ignored.channels[0], from, to));
        const double peak = testsignals::SteppedTonePeakDbfs(start, 48000, step);
        const double table =
            profile < 5 ? a52::DrcStaticGainDb(a52::DrcProfile(profile), peak - 10 * std::log10(2.0), 31) : 0.0;
        QVERIFY2(std::fabs(gain - table) <= 2.0,
                 qPrintable(QStringLiteral("at %1 dBFS: gain %2 dB, table %3 dB").arg(peak).arg(gain).arg(table)));
    }
}

// Silence, then music, then loud noise: frames take the size the material needs, every frame
// decodes, and a higher quality costs more on average.
void TestEncoderSwitches::vbrFrameSizesFollowTheMaterial()
{
    const QString in = dir_.filePath("smn.wav");
    QVERIFY(WriteSignalWav(in, testsignals::SilenceMusicNoise(2, 48000, 3.0)));
    double previous = 0;
    for (const int quality : {50, 250, 900}) {
        const QString out = dir_.filePath(QStringLiteral("vbr%1.ac3").arg(quality));
        const Encoded e = Encode(in, out, {"-q", QString::number(quality), "-threads", "1"});
        QVERIFY2(e.run.exitCode == 0, e.run.err.constData());
        QVERIFY2(e.run.lines("warning: ").isEmpty(), e.run.err.constData());
        QVERIFY2(e.stream.error.isEmpty(), qPrintable(e.stream.error));
        std::set<int> sizes;
        for (const Ac3Frame& f : e.stream.frames)
            sizes.insert(f.frmsizecod);
        QVERIFY2(sizes.size() >= 2, qPrintable(QStringLiteral("-q %1: one frame size").arg(quality)));
        const DecodedAudio decoded = DecodeAc3(out);
        QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));

        const QStringList done = e.run.lines("done: ");
        QCOMPARE(done.size(), 1);
        const auto match = QRegularExpression("mean bit rate ([0-9.]+) kbit/s").match(done[0]);
        QVERIFY2(match.hasMatch(), qPrintable(done[0]));
        const double kbps = match.captured(1).toDouble();
        const double bytes = double(e.bytes.size());
        QVERIFY(std::fabs(kbps - bytes * 8 * 48000 / (double(e.stream.frames.size()) * 1536) / 1000) < 0.1);
        QVERIFY2(kbps > previous, qPrintable(QStringLiteral("-q %1: %2 kbit/s").arg(quality).arg(kbps)));
        previous = kbps;
    }
}

void TestEncoderSwitches::blockSwitchingCutsPreEcho_data()
{
    QTest::addColumn<int>("channels");
    QTest::newRow("mono") << 1;
    QTest::newRow("stereo") << 2;
}

// Clicks over near silence at 192 kbit/s: with block switching, well less error before each
// attack than without it and than ffmpeg's AC-3 encoder (which never switches), and
// the frames that start with short blocks hold an attack.
void TestEncoderSwitches::blockSwitchingCutsPreEcho()
{
    QFETCH(int, channels);
    std::vector<std::int64_t> attacks;
    const testsignals::Audio clicks = testsignals::Clicks(channels, 48000, 4.0, &attacks);
    const QString in = dir_.filePath(QStringLiteral("clicks-%1.wav").arg(channels));
    QVERIFY(WriteSignalWav(in, clicks));

    const QString ours = dir_.filePath(QStringLiteral("clicks-%1-s1.ac3").arg(channels)),
                  plain = dir_.filePath(QStringLiteral("clicks-%1-s0.ac3").arg(channels)),
                  theirs = dir_.filePath(QStringLiteral("clicks-%1-ffmpeg.ac3").arg(channels));
    const Encoded e = Encode(in, ours, {"-b", "192", "-s", "1"});
    QVERIFY2(Encode(in, plain, {"-b", "192"}).run.exitCode == 0, "the encode without block switching failed");
    QVERIFY2(e.run.exitCode == 0, e.run.err.constData());
    QVERIFY(e.run.lines("warning: ").isEmpty());
    QVERIFY2(e.stream.error.isEmpty(), qPrintable(e.stream.error));
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-nostdin", "-i", in, "-c:a", "ac3", "-b:a", "192k", theirs});
    QVERIFY2(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().constData());

    int switching = 0;
    for (std::size_t i = 0; i < e.stream.frames.size(); ++i) {
        if (!e.stream.frames[i].anyBlockSwitch)
            continue;
        ++switching;
        // Block 0's window reaches 256 samples before the frame.
        const std::int64_t from = std::int64_t(i) * 1536 - 256, to = from + 512;
        QVERIFY2(std::any_of(attacks.begin(), attacks.end(), [&](std::int64_t a) { return a >= from && a < to; }),
                 qPrintable(QStringLiteral("frame %1 switches without an attack").arg(i)));
    }
    QVERIFY(switching > 0);

    const DecodedAudio a = DecodeAc3(ours, 0.0), b = DecodeAc3(theirs, 0.0), c = DecodeAc3(plain, 0.0);
    QVERIFY2(a.error.isEmpty() && b.error.isEmpty() && c.error.isEmpty(), qPrintable(a.error + b.error + c.error));
    const double oursDb = PreEchoDb(clicks, a, attacks), theirsDb = PreEchoDb(clicks, b, attacks),
                 plainDb = PreEchoDb(clicks, c, attacks);
    qInfo("pre-echo %.2f dB, without block switching %.2f dB, ffmpeg %.2f dB", oursDb, plainDb, theirsDb);
    const QString figures = QStringLiteral("pre-echo %1 dB, without block switching %2 dB, ffmpeg %3 dB")
                                .arg(oursDb).arg(plainDb).arg(theirsDb);
    QVERIFY2(oursDb <= plainDb - 3.0 && oursDb <= theirsDb - 3.0, qPrintable(figures));
}

// Onsets that keep long blocks get less noise in their block and the one before: drum hits
// over a hi-hat lose error before them, while a held chord gives the stream it gives without
// block switching.
void TestEncoderSwitches::onsetsInLongBlocksLoseTheirPreEcho_data()
{
    QTest::addColumn<bool>("hits");
    QTest::newRow("drum hits over a hi-hat") << true;
    QTest::newRow("held chord") << false;
}

void TestEncoderSwitches::onsetsInLongBlocksLoseTheirPreEcho()
{
    QFETCH(bool, hits);
    std::vector<std::int64_t> onsets;
    const testsignals::Audio in = HitsOrChord(hits, onsets);
    const QString wav = dir_.filePath(QStringLiteral("onsets-%1.wav").arg(hits)),
                  ours = dir_.filePath(QStringLiteral("onsets-%1-s1.ac3").arg(hits)),
                  plain = dir_.filePath(QStringLiteral("onsets-%1-s0.ac3").arg(hits));
    QVERIFY(WriteSignalWav(wav, in));
    const Encoded a = Encode(wav, ours, {"-b", "160", "-s", "1"}), b = Encode(wav, plain, {"-b", "160"});
    QVERIFY2(a.run.exitCode == 0 && b.run.exitCode == 0, a.run.err.constData());
    QVERIFY2(a.stream.error.isEmpty(), qPrintable(a.stream.error));
    for (const auto& frame : a.stream.frames)
        QVERIFY(!frame.anyBlockSwitch);
    if (!hits) {
        // After the fade-in (a rise from silence, which is an onset) the same frames.
        const qsizetype fadeIn = 10 * qsizetype(a.stream.frames.front().bytes);
        QVERIFY(a.bytes.size() == b.bytes.size() && a.bytes.size() > 2 * fadeIn);
        QVERIFY(a.bytes.mid(fadeIn) == b.bytes.mid(fadeIn));
        return;
    }
    QVERIFY(onsets.size() >= 6);
    const DecodedAudio da = DecodeAc3(ours, 0.0), db = DecodeAc3(plain, 0.0);
    QVERIFY2(da.error.isEmpty() && db.error.isEmpty(), qPrintable(da.error + db.error));
    const double with = PreEchoDb(in, da, onsets), without = PreEchoDb(in, db, onsets);
    qInfo("error before the hits %.2f dB, without block switching %.2f dB", with, without);
    QVERIFY2(with <= without - 1.0, qPrintable(QStringLiteral("%1 dB against %2 dB without").arg(with).arg(without)));
}

// At 96 kbit/s stereo the bandwidth code moves between dense and sparse passages.
void TestEncoderSwitches::variableBandwidthChangesBetweenFrames()
{
    const QString in = dir_.filePath("smn-vbw.wav");
    QVERIFY(WriteSignalWav(in, testsignals::SilenceMusicNoise(2, 48000, 3.0)));
    const QString out = dir_.filePath("vbw.ac3");
    const Encoded e = Encode(in, out, {"-b", "96", "-w", "-2"});
    QVERIFY2(e.run.exitCode == 0, e.run.err.constData());
    QVERIFY(e.run.lines("warning: ").isEmpty());
    QVERIFY2(e.stream.error.isEmpty(), qPrintable(e.stream.error));
    std::set<int> codes;
    for (const Ac3Frame& f : e.stream.frames)
        for (const int code : f.chbwcod)
            codes.insert(code);
    QVERIFY2(codes.size() >= 3, qPrintable(QStringLiteral("%1 bandwidth codes").arg(codes.size())));
    const DecodedAudio decoded = DecodeAc3(out);
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
}

// Automatic bandwidth narrows frames whose treble nobody hears and keeps treble that
// is heard, coupled or not, or takes a partial just above the rate's band; a code given
// with -w is kept as given.
void TestEncoderSwitches::automaticBandwidthKeepsAudibleTreble_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<double>("trebleHz");       // 0: a lone 1 kHz tone
    QTest::addColumn<int>("lowestCode");        // every frame's code at least this ...
    QTest::addColumn<int>("highestCode");       // ... and at most this
    QTest::newRow("no treble: narrowed") << QStringList{"-b", "256"} << 0.0 << 24 << 47;
    QTest::newRow("17.5 kHz heard: kept") << QStringList{"-b", "256"} << 17500.0 << 38 << 48;
    QTest::newRow("no treble, -w 48: as given") << QStringList{"-b", "256", "-w", "48"} << 0.0 << 48 << 48;
    QTest::newRow("no treble, 192 kbit/s a channel: the rate's band") << QStringList{"-b", "384"} << 0.0 << 48 << 48;
    QTest::newRow("14 kHz heard, coupled at 192") << QStringList{"-b", "192"} << 14000.0 << 0 << 60;
    QTest::newRow("16.5 kHz heard above the band at 160: taken") << QStringList{"-b", "160"} << 16500.0 << 0 << 60;
}

void TestEncoderSwitches::automaticBandwidthKeepsAudibleTreble()
{
    QFETCH(QStringList, switches);
    QFETCH(double, trebleHz);
    QFETCH(int, lowestCode);
    QFETCH(int, highestCode);
    const testsignals::Audio input = Tones(2, 1000, -6, trebleHz, -40);
    const QString in = dir_.filePath("tones.wav"), out = dir_.filePath("tones.ac3");
    QVERIFY(WriteSignalWav(in, input));
    const Encoded e = Encode(in, out, switches);
    QVERIFY2(e.run.exitCode == 0, e.run.err.constData());
    QVERIFY2(e.stream.error.isEmpty(), qPrintable(e.stream.error));
    for (std::size_t i = 1; i + 1 < e.stream.frames.size(); ++i)
        for (const int code : e.stream.frames[i].chbwcod)
            QVERIFY2(code >= lowestCode && code <= highestCode,
                     qPrintable(QStringLiteral("frame %1: bandwidth code %2").arg(i).arg(code)));
    const DecodedAudio decoded = DecodeAc3(out, 0.0);
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
    if (trebleHz > 0) {
        // The treble comes through at its level in the middle second.
        const std::int64_t from = input.sampleRate / 2, to = from + input.sampleRate;
        for (std::size_t ch = 0; ch < 2; ++ch) {
            const double in = TonePower(input.channels[ch], trebleHz, input.sampleRate, from, to);
            std::vector<float> shifted(decoded.channels[ch].begin() + kLag, decoded.channels[ch].end());
            const double got = TonePower(shifted, trebleHz, input.sampleRate, from, to);
            QVERIFY2(std::abs(10 * std::log10(got / in)) < 1.0,
                     qPrintable(QStringLiteral("channel %1: treble at %2 dB of the input's")
                                    .arg(ch).arg(10 * std::log10(got / in))));
        }
    }
}

// At 256 kbit/s stereo the rate codes each channel alone, but a source panned into both
// channels (the same waveform, scaled) is coupled; independent channels are not; from
// 160 kbit/s a channel bits are plentiful and nothing is coupled.
void TestEncoderSwitches::copiesCoupleWhereTheRateWouldNot_data()
{
    QTest::addColumn<bool>("copies");
    QTest::addColumn<QString>("kbps");
    QTest::addColumn<bool>("coupled");
    QTest::newRow("panned copies: coupled") << true << "256" << true;
    QTest::newRow("independent noise: not coupled") << false << "256" << false;
    QTest::newRow("panned copies at 320 kbit/s: not coupled") << true << "320" << false;
}

void TestEncoderSwitches::copiesCoupleWhereTheRateWouldNot()
{
    QFETCH(bool, copies);
    QFETCH(QString, kbps);
    QFETCH(bool, coupled);
    testsignals::Audio a;
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0, 0.05f);
    a.channels.assign(2, std::vector<float>(std::size_t(a.sampleRate)));
    for (std::size_t i = 0; i < a.channels[0].size(); ++i) {
        const float shared = noise(random);
        a.channels[0][i] = shared;
        a.channels[1][i] = copies ? 0.5f * shared : noise(random);
    }
    const QString in = dir_.filePath("pair.wav"), out = dir_.filePath("pair.ac3");
    QVERIFY(WriteSignalWav(in, a));
    const Encoded e = Encode(in, out, {"-b", kbps});
    QVERIFY2(e.run.exitCode == 0, e.run.err.constData());
    QVERIFY2(e.stream.error.isEmpty(), qPrintable(e.stream.error));
    int frames = 0;
    for (const Ac3Frame& f : e.stream.frames)
        frames += f.cplinu;
    const int all = int(e.stream.frames.size());
    QVERIFY2(coupled ? frames >= all - 2 : frames == 0, qPrintable(QStringLiteral("%1 of %2 frames coupled").arg(frames).arg(all)));
    const DecodedAudio decoded = DecodeAc3(out, 0.0);
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
}

void TestEncoderSwitches::fastAllocationDecodes()
{
    const QString in = dir_.filePath("music.wav");
    QVERIFY(WriteSignalWav(in, testsignals::MusicLike(2, 48000, 2.0)));
    const Encoded exact = Encode(in, dir_.filePath("exact.ac3"), {"-b", "192"});
    const Encoded fast = Encode(in, dir_.filePath("fast.ac3"), {"-b", "192", "-fba", "1"});
    QVERIFY2(fast.run.exitCode == 0, fast.run.err.constData());
    QVERIFY(fast.run.lines("warning: ").isEmpty());
    QVERIFY2(fast.stream.error.isEmpty(), qPrintable(fast.stream.error));
    // The fast search lands on the exact search's offsets in most frames: the stream may match.
    QCOMPARE(fast.bytes.size(), exact.bytes.size());
    const DecodedAudio decoded = DecodeAc3(dir_.filePath("fast.ac3"));
    QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
}

QTEST_GUILESS_MAIN(TestEncoderSwitches)
#include "tst_encoder_switches.moc"
