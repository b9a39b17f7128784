// zarvo.exe end to end: the switches as they appear in the AC-3 frame headers,
// the last samples of the input, and one thread against several.

#include "ac3reader.h"
#include "encoderrun.h"
#include "wavmaker.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>

namespace {

std::optional<int> Field(const Ac3Frame& f, const QString& name)
{
    static const QHash<QString, std::function<std::optional<int>(const Ac3Frame&)>> fields = {
        {"fscod", [](const Ac3Frame& f) { return std::optional(f.fscod); }},
        {"frmsizecod", [](const Ac3Frame& f) { return std::optional(f.frmsizecod); }},
        {"kbps", [](const Ac3Frame& f) { return std::optional(f.bitRateKbps); }},
        {"bsid", [](const Ac3Frame& f) { return std::optional(f.bsid); }},
        {"bsmod", [](const Ac3Frame& f) { return std::optional(f.bsmod); }},
        {"acmod", [](const Ac3Frame& f) { return std::optional(f.acmod); }},
        {"lfeon", [](const Ac3Frame& f) { return std::optional(f.lfeon); }},
        {"dialnorm", [](const Ac3Frame& f) { return std::optional(f.dialnorm); }},
        {"cmixlev", [](const Ac3Frame& f) { return f.cmixlev; }},
        {"surmixlev", [](const Ac3Frame& f) { return f.surmixlev; }},
        {"dsurmod", [](const Ac3Frame& f) { return f.dsurmod; }},
        {"compr", [](const Ac3Frame& f) { return f.compr; }},
        {"dynrng", [](const Ac3Frame& f) { return f.dynrng; }},
        {"dmixmod", [](const Ac3Frame& f) { return f.dmixmod; }},
        {"ltrtcmixlev", [](const Ac3Frame& f) { return f.ltrtcmixlev; }},
        {"lorocmixlev", [](const Ac3Frame& f) { return f.lorocmixlev; }},
        {"ltrtsurmixlev", [](const Ac3Frame& f) { return f.ltrtsurmixlev; }},
        {"lorosurmixlev", [](const Ac3Frame& f) { return f.lorosurmixlev; }},
        {"dsurexmod", [](const Ac3Frame& f) { return f.dsurexmod; }},
        {"dheadphonmod", [](const Ac3Frame& f) { return f.dheadphonmod; }},
        {"adconvtyp", [](const Ac3Frame& f) { return f.adconvtyp; }},
        {"rematstr", [](const Ac3Frame& f) { return f.rematstr; }},
        {"rematflg", [](const Ac3Frame& f) { return f.rematflg; }},
        {"blksw", [](const Ac3Frame& f) { return std::optional(int(f.anyBlockSwitch)); }},
        {"chbwcod", [](const Ac3Frame& f) {
             return f.chbwcod.empty() ? std::nullopt : std::optional(f.chbwcod.front());
         }},
    };
    return fields.value(name)(f);
}

QString Show(std::optional<int> v) { return v ? QString::number(*v) : QStringLiteral("-"); }

} // namespace

class TestEncoderBitstream : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void switchesReachTheHeader_data();
    void switchesReachTheHeader();
    void remixPlacesChannels_data();
    void remixPlacesChannels();
    void lastSamplesAreKept();
    void filtersShapeTheSignal_data();
    void filtersShapeTheSignal();
    void bandwidthFilterCutsAtTheCodedBand_data();
    void bandwidthFilterCutsAtTheCodedBand();
    void threadsGiveTheSameBytes_data();
    void threadsGiveTheSameBytes();

private:
    QTemporaryDir dir_;
};

void TestEncoderBitstream::initTestCase()
{
    QVERIFY2(QFile::exists(EncoderPath()), qPrintable(EncoderPath() + " is missing"));
    QVERIFY(dir_.isValid());
}

void TestEncoderBitstream::switchesReachTheHeader_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("mask");      // 0: plain PCM without a channel mask; -1: also one tone everywhere
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("expected"); // field=value pairs, "-" for a field that is absent

    const QStringList d = WindowDefaults();
    auto with = [&](QStringList extra) { return d + extra; };
    const QString plainStereo = "bsid=8 acmod=2 lfeon=0 dsurmod=0 cmixlev=- surmixlev=- compr=- dynrng=- blksw=0";

    QTest::newRow("window defaults, stereo") << 2 << 48000 << 0 << d
        << plainStereo + " kbps=384 fscod=0 dialnorm=31 rematstr=1 dmixmod=- adconvtyp=-";
    QTest::newRow("window defaults, 5.1") << 6 << 48000 << 0 << d
        << "bsid=8 acmod=7 lfeon=1 cmixlev=0 surmixlev=0 dsurmod=- kbps=384 dmixmod=- dsurexmod=-";
    QTest::newRow("window defaults, mono") << 1 << 48000 << 0 << d << "bsid=8 acmod=1 lfeon=0 cmixlev=-";
    QTest::newRow("-b 32") << 1 << 48000 << 0 << with({"-b", "32"}) << "kbps=32 frmsizecod=0";
    QTest::newRow("-b 448") << 6 << 48000 << 0 << with({"-b", "448"}) << "kbps=448 frmsizecod=30";
    QTest::newRow("-b 640") << 6 << 48000 << 0 << with({"-b", "640"}) << "kbps=640 frmsizecod=36";
    QTest::newRow("-b 192 at 44.1 kHz") << 2 << 44100 << 0 << with({"-b", "192"}) << "kbps=192 fscod=1";
    QTest::newRow("-b 256 at 32 kHz") << 2 << 32000 << 0 << with({"-b", "256"}) << "kbps=256 fscod=2";
    QTest::newRow("96 kHz resampled to 48 kHz") << 2 << 96000 << 0 << d << "fscod=0 kbps=384";
    QTest::newRow("22.05 kHz resampled to 44.1 kHz") << 2 << 22050 << 0 << d << "fscod=1";
    QTest::newRow("88.2 kHz resampled to 44.1 kHz") << 1 << 88200 << 0 << d << "fscod=1";
    QTest::newRow("16 kHz resampled to 48 kHz") << 1 << 16000 << 0 << d << "fscod=0";
    QTest::newRow("-dnorm 27") << 2 << 48000 << 0 << with({"-dnorm", "27"}) << "dialnorm=27";
    QTest::newRow("-dnorm 01") << 2 << 48000 << 0 << with({"-dnorm", "01"}) << "dialnorm=1";
    QTest::newRow("-dnorm 00 writes 1") << 2 << 48000 << 0 << with({"-dnorm", "00"}) << "dialnorm=1";
    QTest::newRow("-cmix 1") << 6 << 48000 << 0 << with({"-cmix", "1"}) << "cmixlev=1";
    QTest::newRow("-cmix 2") << 5 << 48000 << 0 << with({"-cmix", "2"}) << "cmixlev=2 acmod=7 lfeon=0";
    QTest::newRow("-smix 1") << 6 << 48000 << 0 << with({"-smix", "1"}) << "surmixlev=1";
    QTest::newRow("-smix 2 (-inf)") << 6 << 48000 << 0 << with({"-smix", "2"}) << "surmixlev=2";
    QTest::newRow("-cmix on 2/2 has no centre") << 4 << 48000 << 0 << with({"-cmix", "2"})
        << "acmod=6 cmixlev=- surmixlev=0";
    QTest::newRow("-dsur 1 (off)") << 2 << 48000 << 0 << with({"-dsur", "1"}) << "dsurmod=1";
    QTest::newRow("-dsur 2 (on)") << 2 << 48000 << 0 << with({"-dsur", "2"}) << "dsurmod=2";
    QTest::newRow("-dsur on 5.1 is not written") << 6 << 48000 << 0 << with({"-dsur", "2"}) << "dsurmod=- bsid=8";
    QTest::newRow("-m 0, identical channels") << 2 << 48000 << -1 << with({"-m", "0"}) << "rematstr=1 rematflg=0";
    QTest::newRow("-m 1, identical channels") << 2 << 48000 << -1 << with({"-m", "1"}) << "rematstr=1 rematflg=15";
    QTest::newRow("-w 0") << 2 << 48000 << 0 << with({"-w", "0"}) << "chbwcod=0";
    QTest::newRow("-w 20") << 2 << 48000 << 0 << with({"-w", "20"}) << "chbwcod=20";
    QTest::newRow("-w 60") << 2 << 48000 << 0 << with({"-w", "60"}) << "chbwcod=60";
    QTest::newRow("-w 37 at 44.1 kHz") << 2 << 44100 << 0 << with({"-w", "37"}) << "chbwcod=37";
    QTest::newRow("-w 45 at 32 kHz, 5.1") << 6 << 32000 << 0 << with({"-w", "45", "-b", "448"}) << "chbwcod=45";
    QTest::newRow("-w as hex $0A") << 2 << 48000 << 0 << with({"-w", "$0A"}) << "chbwcod=10";
    QTest::newRow("-w -1 is automatic") << 2 << 48000 << 0 << with({"-w", "-1"}) << "kbps=384";
    QTest::newRow("-xbsi1 1 on 5.1") << 6 << 48000 << 0
        << with({"-xbsi1", "1", "-dmixmod", "2", "-ltrtcmix", "1", "-lorocmix", "7", "-ltrtsmix", "5",
                 "-lorosmix", "6"})
        << "bsid=6 dmixmod=2 ltrtcmixlev=1 lorocmixlev=7 ltrtsurmixlev=5 lorosurmixlev=6 dsurexmod=-";
    QTest::newRow("-xbsi1 1 with window levels") << 6 << 48000 << 0 << with({"-xbsi1", "1"})
        << "bsid=6 dmixmod=0 ltrtcmixlev=4 lorocmixlev=4 ltrtsurmixlev=4 lorosurmixlev=4";
    QTest::newRow("-xbsi1 1, reserved surround level 0 becomes 3") << 6 << 48000 << 0
        << with({"-xbsi1", "1", "-ltrtsmix", "0", "-lorosmix", "2"}) << "bsid=6 ltrtsurmixlev=3 lorosurmixlev=3";
    QTest::newRow("-xbsi1 1 on stereo has nothing to write") << 2 << 48000 << 0
        << with({"-xbsi1", "1", "-dmixmod", "1"}) << "bsid=8 dmixmod=-";
    QTest::newRow("-dmixmod without -xbsi1") << 6 << 48000 << 0 << with({"-dmixmod", "2"}) << "bsid=8 dmixmod=-";
    QTest::newRow("-xbsi2 1 on 5.1") << 6 << 48000 << 0
        << with({"-xbsi2", "1", "-dsurexmod", "2", "-dheadphon", "2", "-adconvtyp", "1"})
        << "bsid=6 dsurexmod=2 dheadphonmod=0 adconvtyp=1 dmixmod=-";
    QTest::newRow("-xbsi2 1 on stereo") << 2 << 48000 << 0
        << with({"-xbsi2", "1", "-dsurexmod", "2", "-dheadphon", "1"}) << "bsid=6 dsurexmod=0 dheadphonmod=1 adconvtyp=0";
    QTest::newRow("-xbsi2 1 on 2/2") << 4 << 48000 << 0 << with({"-xbsi2", "1", "-dsurexmod", "1"})
        << "bsid=6 acmod=6 dsurexmod=1";
    QTest::newRow("-xbsi1 1 -xbsi2 1 on 5.1") << 6 << 48000 << 0
        << with({"-xbsi1", "1", "-xbsi2", "1", "-dmixmod", "1", "-adconvtyp", "1"}) << "bsid=6 dmixmod=1 adconvtyp=1";
    // Frame sizes, gain words and short blocks as decoded: tst_encoder_switches.
    QTest::newRow("-q 220 on stereo") << 2 << 48000 << 0 << (QStringList{"-q", "220"} + d.mid(2)) << "bsid=8 acmod=2";
    QTest::newRow("-q 220 on 5.1") << 6 << 48000 << 0 << (QStringList{"-q", "220"} + d.mid(2)) << "acmod=7 lfeon=1";
    QTest::newRow("-dynrng 5 writes no gain words") << 2 << 48000 << 0 << with({"-dynrng", "5"}) << "compr=- dynrng=-";
    QTest::newRow("-fba 1") << 2 << 48000 << 0 << with({"-fba", "1"}) << "kbps=384 bsid=8";

    QTest::newRow("-acmod 1") << 1 << 48000 << 0 << with({"-acmod", "1"}) << "acmod=1 lfeon=0";
    QTest::newRow("-acmod 1 -lfe 1") << 2 << 48000 << 0 << with({"-acmod", "1", "-lfe", "1"}) << "acmod=1 lfeon=1";
    QTest::newRow("-acmod 2 -lfe 1") << 3 << 48000 << 0 << with({"-acmod", "2", "-lfe", "1"}) << "acmod=2 lfeon=1";
    QTest::newRow("-acmod 3") << 3 << 48000 << 0 << with({"-acmod", "3"}) << "acmod=3 lfeon=0 cmixlev=0";
    QTest::newRow("-acmod 3 -lfe 1") << 4 << 48000 << 0 << with({"-acmod", "3", "-lfe", "1"}) << "acmod=3 lfeon=1";
    QTest::newRow("-acmod 4") << 3 << 48000 << 0 << with({"-acmod", "4"}) << "acmod=4 surmixlev=0 cmixlev=-";
    QTest::newRow("-acmod 4 -lfe 1") << 4 << 48000 << 0 << with({"-acmod", "4", "-lfe", "1"}) << "acmod=4 lfeon=1";
    QTest::newRow("-acmod 5") << 4 << 48000 << 0 << with({"-acmod", "5"}) << "acmod=5 lfeon=0";
    QTest::newRow("-acmod 5 -lfe 1") << 5 << 48000 << 0 << with({"-acmod", "5", "-lfe", "1"}) << "acmod=5 lfeon=1";
    QTest::newRow("-acmod 6") << 4 << 48000 << 0 << with({"-acmod", "6"}) << "acmod=6 lfeon=0";
    QTest::newRow("-acmod 6 -lfe 1") << 5 << 48000 << 0 << with({"-acmod", "6", "-lfe", "1"}) << "acmod=6 lfeon=1";
    QTest::newRow("-acmod 0: 1+1 dual mono") << 2 << 48000 << 0 << with({"-acmod", "0"}) << "acmod=0 lfeon=0";
    QTest::newRow("-acmod 0 -dnorm 20: both programmes") << 2 << 44100 << 0 << with({"-acmod", "0", "-dnorm", "20"})
        << "acmod=0 dialnorm=20";
    QTest::newRow("-acmod 7") << 5 << 48000 << 0 << with({"-acmod", "7"}) << "acmod=7 lfeon=0";
    QTest::newRow("-acmod 7 -lfe 1") << 6 << 48000 << 0 << with({"-acmod", "7", "-lfe", "1"}) << "acmod=7 lfeon=1";
    QTest::newRow("-acmod overrides the mask") << 4 << 48000 << 0x33 << with({"-acmod", "5"}) << "acmod=5";
    QTest::newRow("stereo, -acmod 7: up-mixed") << 2 << 48000 << 0 << with({"-acmod", "7"}) << "acmod=7 lfeon=0";
    QTest::newRow("mono, -acmod 6 -lfe 0: up-mixed") << 1 << 48000 << 0 << with({"-acmod", "6", "-lfe", "0"})
        << "acmod=6 lfeon=0";
    QTest::newRow("5.1, -acmod 2: down-mixed") << 6 << 48000 << 0x3F << with({"-acmod", "2"}) << "acmod=2 lfeon=0";
    QTest::newRow("5.1, -acmod 4 -lfe 1") << 6 << 48000 << 0 << with({"-acmod", "4", "-lfe", "1"})
        << "acmod=4 lfeon=1";
    QTest::newRow("mask 7.1: remixed to 5.1") << 8 << 48000 << 0x63F << d << "acmod=7 lfeon=1";
    QTest::newRow("eight channels without a mask: 7.1") << 8 << 48000 << 0 << d << "acmod=7 lfeon=1";
    QTest::newRow("mask 5.1") << 6 << 48000 << 0x3F << d << "acmod=7 lfeon=1";
    QTest::newRow("mask 5.1 with side channels") << 6 << 48000 << 0x60F << d << "acmod=7 lfeon=1";
    QTest::newRow("mask 4.0 (3/1)") << 4 << 48000 << 0x107 << d << "acmod=5 lfeon=0";
    QTest::newRow("mask quad") << 4 << 48000 << 0x33 << d << "acmod=6 lfeon=0";
    QTest::newRow("mask 2.1") << 3 << 48000 << 0x0B << d << "acmod=2 lfeon=1";
    QTest::newRow("mask 3.0") << 3 << 48000 << 0x07 << d << "acmod=3 lfeon=0";
    QTest::newRow("mask mono centre") << 1 << 48000 << 0x04 << d << "acmod=1 lfeon=0";
}

void TestEncoderBitstream::switchesReachTheHeader()
{
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, mask);
    QFETCH(QStringList, switches);
    QFETCH(QString, expected);

    WavPlan plan;
    plan.channels = channels;
    plan.sampleRate = rate;
    plan.samples = rate / 4;
    if (mask > 0)
        plan.mask = std::uint32_t(mask);
    if (mask < 0)
        plan.signal = [](int, std::int64_t i) { return 0.5 * std::sin(double(i) / 10); };
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]"), "_");
    const QString in = dir_.filePath(tag + ".wav");
    const QString out = dir_.filePath(tag + ".ac3");
    QVERIFY(WriteWav(in, plan));

    const EncoderRun run = RunEncoder(switches + QStringList{in, out});
    QVERIFY2(run.exitCode == 0 && !run.crashed, run.err.constData());
    const Ac3Stream stream = ReadAc3File(out);
    QVERIFY2(stream.error.isEmpty(), qPrintable(stream.error));
    QVERIFY(!stream.frames.empty());
    // 256 samples of encoder delay, then whole frames.
    const int outRate = stream.frames[0].sampleRate;
    const std::int64_t outSamples = (plan.samples * outRate + rate - 1) / rate;
    QCOMPARE(std::int64_t(stream.frames.size()), (outSamples + 256 + 1535) / 1536);

    for (const QString& pair : expected.split(' ', Qt::SkipEmptyParts)) {
        const QString name = pair.section('=', 0, 0);
        const QString want = pair.section('=', 1);
        for (std::size_t i = 0; i < stream.frames.size(); ++i) {
            const QString got = Show(Field(stream.frames[i], name));
            QVERIFY2(got == want, qPrintable(QStringLiteral("frame %1: %2 is %3, expected %4")
                                                 .arg(i).arg(name, got, want)));
            if (name == "chbwcod" || name.startsWith("remat"))
                break; // first block of the first frame: later frames may reuse exponents
        }
    }
}

void TestEncoderBitstream::remixPlacesChannels_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("toneChannel");    // the one input channel with a tone, -1 for all
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QList<double>>("rms");  // per decoded channel, in the decoder's order

    // A tone of amplitude 0.5 decodes at RMS 0.354 when passed whole.
    QTest::newRow("stereo to 3/2: left and right") << 2 << -1 << QStringList{"-acmod", "7"}
        << "remixing stereo to 3/2" << QList<double>{0.354, 0.354, 0, 0, 0};
    QTest::newRow("mono to 3/2: the centre") << 1 << -1 << QStringList{"-acmod", "7"}
        << "remixing mono to 3/2" << QList<double>{0, 0, 0.354, 0, 0};
    QTest::newRow("mono to 2/0 at -4.5 dB") << 1 << -1 << QStringList{"-acmod", "2", "-cmix", "1"}
        << "mono into left and right at -4.5 dB" << QList<double>{0.210, 0.210};
    // Centre only, into left and right at -3 dB, then over 2.414 for the whole 5.1 down-mix.
    QTest::newRow("5.1 centre to 2/0") << 6 << 2 << QStringList{"-acmod", "2"}
        << "centre into left and right at -3.0 dB" << QList<double>{0.104, 0.104};
    QTest::newRow("5.1 centre to 2/0, -cmix 2 -smix 2") << 6 << 2 << QStringList{"-acmod", "2", "-cmix", "2", "-smix", "2"}
        << "all at -3.5 dB" << QList<double>{0.118, 0.118};
}

void TestEncoderBitstream::remixPlacesChannels()
{
    QFETCH(int, channels);
    QFETCH(int, toneChannel);
    QFETCH(QStringList, switches);
    QFETCH(QString, warning);
    QFETCH(QList<double>, rms);

    WavPlan plan;
    plan.channels = channels;
    plan.signal = [&](int ch, std::int64_t i) {
        return toneChannel < 0 || ch == toneChannel ? 0.5 * std::sin(2 * std::numbers::pi * 1000.0 * double(i) / 48000)
                                                    : 0.0;
    };
    const QString in = dir_.filePath("remix.wav");
    const QString out = dir_.filePath("remix.ac3");
    QFile::remove(out);
    QVERIFY(WriteWav(in, plan));
    const EncoderRun run = RunEncoder(WindowDefaults() + QStringList{"-b", "448"} + switches + QStringList{in, out});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QStringList warnings = run.lines("warning: ");
    QVERIFY2(warnings.size() == 1 && warnings[0].contains(warning), qPrintable(warnings.join('\n')));

    const DecodedAudio audio = DecodeAc3(out);
    QVERIFY2(audio.error.isEmpty(), qPrintable(audio.error));
    QCOMPARE(int(audio.channels.size()), int(rms.size()));
    for (int ch = 0; ch < int(rms.size()); ++ch) {
        const double got = Rms(audio.channels[std::size_t(ch)], 4800, 43200);
        QVERIFY2(std::abs(got - rms[ch]) < 0.01 + 0.03 * rms[ch],
                 qPrintable(QStringLiteral("channel %1: RMS %2, expected %3").arg(ch).arg(got).arg(rms[ch])));
    }
}

// The encoder's 256-sample delay swallows the end of the input unless the
// encoder is fed silence after it: a tone in the last 200 samples must be heard.
void TestEncoderBitstream::lastSamplesAreKept()
{
    const std::int64_t samples = 20 * 1536; // a whole number of frames: the worst case
    WavPlan plan;
    plan.samples = samples;
    plan.signal = [&](int, std::int64_t i) {
        return i >= samples - 200 ? 0.5 * std::sin(2 * std::numbers::pi * 1000.0 * double(i) / 48000) : 0.0;
    };
    const QString in = dir_.filePath("tail.wav");
    const QString out = dir_.filePath("tail.ac3");
    QVERIFY(WriteWav(in, plan));
    const EncoderRun run = RunEncoder(WindowDefaults() + QStringList{in, out});
    QVERIFY2(run.exitCode == 0, run.err.constData());

    const DecodedAudio audio = DecodeAc3(out);
    QVERIFY2(audio.error.isEmpty(), qPrintable(audio.error));
    QCOMPARE(audio.channels.size(), std::size_t(2));
    const auto& left = audio.channels[0];
    QVERIFY2(left.size() >= std::size_t(samples + 256),
             qPrintable(QStringLiteral("decoded %1 samples").arg(left.size())));
    // Decoded sample d is input sample d - 256.
    const double tone = Rms(left, std::size_t(samples - 200 + 256 + 20), std::size_t(samples + 256 - 20));
    const double before = Rms(left, 256, std::size_t(samples - 400 + 256));
    QVERIFY2(tone > 0.2, qPrintable(QStringLiteral("the last tone decodes at RMS %1").arg(tone)));
    QVERIFY2(before < 0.01, qPrintable(QStringLiteral("silence decodes at RMS %1").arg(before)));
}

void TestEncoderBitstream::filtersShapeTheSignal_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<int>("channel");      // decoded channel to look at
    QTest::addColumn<double>("dc");        // offset added to every channel
    QTest::addColumn<double>("lfeTone");   // Hz on the LFE channel, 0 for none
    QTest::addColumn<bool>("mean");        // measure the mean (DC) rather than the RMS
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");

    // Decoded 5.1 comes out in the input's order: FL FR FC LFE BL BR.
    QTest::newRow("DC passes without -dcfilter") << QStringList{} << 0 << 0.3 << 0.0 << true << 0.25 << 0.35;
    QTest::newRow("-dcfilter 1 removes DC") << QStringList{"-dcfilter", "1"} << 0 << 0.3 << 0.0 << true << -0.02
                                            << 0.02;
    QTest::newRow("400 Hz on LFE passes") << QStringList{} << 3 << 0.0 << 400.0 << false << 0.2 << 1.0;
    QTest::newRow("-lfefilter 1 cuts 400 Hz on LFE") << QStringList{"-lfefilter", "1"} << 3 << 0.0 << 400.0
                                                     << false << 0.0 << 0.06;
    QTest::newRow("-bwfilter 1 keeps the tones") << QStringList{"-bwfilter", "1"} << 0 << 0.0 << 0.0 << false
                                                 << 0.2 << 1.0;
}

void TestEncoderBitstream::filtersShapeTheSignal()
{
    QFETCH(QStringList, switches);
    QFETCH(int, channel);
    QFETCH(double, dc);
    QFETCH(double, lfeTone);
    QFETCH(bool, mean);
    QFETCH(double, low);
    QFETCH(double, high);

    WavPlan plan;
    plan.channels = 6;
    plan.samples = 48000;
    plan.signal = [&](int ch, std::int64_t i) {
        const double t = double(i) / 48000;
        const double hz = ch == 3 ? lfeTone : 440.0 + 110.0 * ch;
        return dc + (hz > 0 ? 0.5 * std::sin(2 * std::numbers::pi * hz * t) : 0.0);
    };
    const QString tag = QString::number(QTest::currentDataTag()[0] + 0) + QString::number(qHash(QTest::currentDataTag()));
    const QString in = dir_.filePath("filter" + tag + ".wav");
    const QString out = dir_.filePath("filter" + tag + ".ac3");
    QVERIFY(WriteWav(in, plan));
    const EncoderRun run = RunEncoder(WindowDefaults() + QStringList{"-b", "448"} + switches + QStringList{in, out});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.lines("warning").isEmpty(), qPrintable(run.lines("warning").join('\n')));

    const DecodedAudio audio = DecodeAc3(out);
    QVERIFY2(audio.error.isEmpty(), qPrintable(audio.error));
    QCOMPARE(audio.channels.size(), std::size_t(6));
    const auto& samples = audio.channels[std::size_t(channel)];
    // The second half: filters have settled.
    const std::size_t from = 24000 + 256, to = 48000;
    double value;
    if (mean) {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i)
            sum += samples[i];
        value = sum / double(to - from);
    } else {
        value = Rms(samples, from, to);
    }
    QVERIFY2(value >= low && value <= high,
             qPrintable(QStringLiteral("measured %1, expected %2..%3").arg(value).arg(low).arg(high)));
}

// -bwfilter low-passes at the band the rate codes, in every arrangement: a 15 kHz tone
// inside it passes as it does without the filter (not cut at the narrower band a frame
// with nothing audible in its treble takes).
void TestEncoderBitstream::bandwidthFilterCutsAtTheCodedBand_data()
{
    QTest::addColumn<QStringList>("switches");

    // At 192 kbit/s both code up to 20.3 kHz.
    QTest::newRow("stereo") << QStringList{"-b", "192"};
    QTest::newRow("1+1") << QStringList{"-b", "192", "-acmod", "0"};
}

void TestEncoderBitstream::bandwidthFilterCutsAtTheCodedBand()
{
    QFETCH(QStringList, switches);

    const double toneHz = 15000;
    WavPlan plan;
    plan.channels = 2;
    plan.samples = 48000;
    plan.signal = [&](int, std::int64_t i) { return 0.3 * std::sin(2 * std::numbers::pi * toneHz * double(i) / 48000); };
    const QString tag = QString::number(qHash(QTest::currentDataTag()));
    const QString in = dir_.filePath("bw" + tag + ".wav");
    QVERIFY(WriteWav(in, plan));
    double rms[2] = {};
    for (int filtered = 0; filtered < 2; ++filtered) {
        const QString out = dir_.filePath("bw" + tag + QString::number(filtered) + ".ac3");
        const QStringList filter = filtered ? QStringList{"-bwfilter", "1"} : QStringList{};
        const EncoderRun run = RunEncoder(WindowDefaults() + switches + filter + QStringList{in, out});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const DecodedAudio audio = DecodeAc3(out);
        QVERIFY2(audio.error.isEmpty(), qPrintable(audio.error));
        rms[filtered] = Rms(audio.channels[0], 24000, 48000);
    }
    QVERIFY(rms[0] > 0.05);
    const double db = 20 * std::log10(std::max(rms[1], 1e-10) / rms[0]);
    QVERIFY2(std::abs(db) < 1.0, qPrintable(QStringLiteral("the filter moved the tone by %1 dB").arg(db)));
}

void TestEncoderBitstream::threadsGiveTheSameBytes_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QStringList>("switches");

    QTest::newRow("stereo 48 kHz") << 2 << 48000 << 8.0 << QStringList{};
    QTest::newRow("5.1 48 kHz, 448 kbit/s, -xbsi1 1") << 6 << 48000 << 8.0 << QStringList{"-b", "448", "-xbsi1", "1"};
    QTest::newRow("stereo 32 kHz, 96 kbit/s (coupling)") << 2 << 32000 << 8.0 << QStringList{"-b", "96"};
    QTest::newRow("5.1 down-mixed to 2/0") << 6 << 48000 << 8.0 << QStringList{"-acmod", "2"};
    QTest::newRow("stereo 48 kHz, -m 0, -dnorm 20") << 2 << 48000 << 5.0 << QStringList{"-m", "0", "-dnorm", "20"};
    QTest::newRow("stereo 44.1 kHz, past 128 s") << 2 << 44100 << 140.0 << QStringList{};
    QTest::newRow("5.1 44.1 kHz, 640 kbit/s, past 128 s") << 6 << 44100 << 135.0 << QStringList{"-b", "640"};
    // Runs prime the gain words' 13 s of level history and the block-switch verdict before them.
    QTest::newRow("stereo, -dynrng 1 -s 1, 20 s") << 2 << 48000 << 20.0 << QStringList{"-dynrng", "1", "-s", "1"};
    QTest::newRow("5.1 44.1 kHz, -dynrng 4 -s 1") << 6 << 44100 << 16.0 << QStringList{"-dynrng", "4", "-s", "1"};
    // Frame sizes that vary: runs write apart and are joined.
    QTest::newRow("stereo, -q 300") << 2 << 48000 << 8.0 << QStringList{"-q", "300"};
    QTest::newRow("stereo 96 kbit/s, -w -2 -fba 1") << 2 << 48000 << 8.0 << QStringList{"-b", "96", "-w", "-2", "-fba", "1"};
}

// Each run of frames starts with an encoder primed on the frame before it; the
// file must come out the same, byte for byte, as from one thread.
void TestEncoderBitstream::threadsGiveTheSameBytes()
{
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(double, seconds);
    QFETCH(QStringList, switches);

    WavPlan plan;
    plan.channels = channels;
    plan.sampleRate = rate;
    plan.samples = std::int64_t(seconds * rate) + 777;
    // A sweep with noise-like detail so that neighbouring frames differ.
    plan.signal = [&](int ch, std::int64_t i) {
        const double t = double(i) / rate;
        return 0.4 * std::sin(2 * std::numbers::pi * (200.0 + 50.0 * ch) * t * (1.0 + t / 4)) +
               0.1 * std::sin(double((i * 7919 + ch * 104729) % 65536));
    };
    const QString in = dir_.filePath("threads.wav");
    QFile::remove(in);
    QVERIFY(WriteWav(in, plan));

    QByteArray first;
    for (const QString threads : {"1", "2", "3"}) {
        const QString out = dir_.filePath("threads" + threads + ".ac3");
        QFile::remove(out);
        QStringList defaults = WindowDefaults();
        if (switches.contains("-q"))
            defaults.remove(defaults.indexOf("-b"), 2);   // the window gives one or the other
        const EncoderRun run = RunEncoder(defaults + switches + QStringList{"-threads", threads, in, out}, 120000);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        // Runs that disagree are thrown away and the file encoded again on one thread:
        // the bytes would still match, so make sure the parallel encode stood.
        const QStringList done = run.lines("done: ");
        QVERIFY2(done.size() == 1 && done[0].contains(threads == QLatin1String("1") ? " on 1 thread" : " threads"),
                 qPrintable(done.join('\n')));
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (threads == QLatin1String("1")) {
            first = bytes;
            const Ac3Stream stream = ReadAc3(bytes);
            QVERIFY2(stream.error.isEmpty(), qPrintable(stream.error));
            continue;
        }
        QCOMPARE(bytes.size(), first.size());
        qsizetype at = 0;
        while (at < bytes.size() && bytes[at] == first[at])
            ++at;
        QVERIFY2(at == bytes.size(), qPrintable(QStringLiteral("-threads %1 differs from -threads 1 at byte %2")
                                                    .arg(threads).arg(at)));
        QFile::remove(out);
    }
}

QTEST_GUILESS_MAIN(TestEncoderBitstream)
#include "tst_encoder_bitstream.moc"
