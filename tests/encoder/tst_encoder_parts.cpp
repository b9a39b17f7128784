// The encoder's parts on their own: the temporary output and its publication,
// the channel arrangement chosen for a WAV and the remix into it.

#include "channels/channellayout.h"
#include "cli/options.h"
#include "input/pcmunpack.h"
#include "output/outputfile.h"
#include "run/samplerate.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

class TestEncoderParts : public QObject {
    Q_OBJECT

private slots:
    void temporaryNameFitsTheFolder_data();
    void temporaryNameFitsTheFolder();
    void signalAfterPublishingKeepsTheOutput();
    void signalBeforePublishingRemovesEverything();
    void arrangementIsChosen_data();
    void arrangementIsChosen();
    void remixPlacesChannels_data();
    void remixPlacesChannels();
    void ratesGoToTheirFamily();
    void commandLineIsRead_data();
    void commandLineIsRead();
    void samplesAreUnpacked_data();
    void samplesAreUnpacked();
};

void TestEncoderParts::temporaryNameFitsTheFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");   // the temporary name without the folder

    QTest::newRow("short") << "song.ac3" << ".song.ac3.XXXXXX.part";
    QTest::newRow("242 bytes: fits whole") << QString(238, 'a') + ".ac3" << "." + QString(238, 'a') + ".ac3.XXXXXX.part";
    QTest::newRow("255 bytes: cut") << QString(251, 'a') + ".ac3" << "." + QString(242, 'a') + ".XXXXXX.part";
    // 2-byte characters: a cut through one would leave a broken name.
    QTest::newRow("Cyrillic, cut between characters") << QString(125, QChar(0x0436)) + ".ac3"
                                                      << "." + QString(121, QChar(0x0436)) + ".XXXXXX.part";
}

void TestEncoderParts::temporaryNameFitsTheFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const std::string temp = TemporaryNameFor("/out/" + name.toStdString(), 255);
    QCOMPARE(QString::fromStdString(temp), "/out/" + expected);
    QVERIFY(temp.size() - 5 <= 255);
}

// A signal that comes once the output is in place must not call the run a failure.
void TestEncoderParts::signalAfterPublishingKeepsTheOutput()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("out.ac3").toStdString();
    OutputFile output;
    std::string error;
    QVERIFY(output.Create(path, error));
    const std::string temp = output.TemporaryPath();
    QVERIFY(write(output.Descriptor(), "x", 1) == 1);
    QVERIFY2(output.Publish(error), error.c_str());
    QVERIFY(output.AbandonForSignal());
    QVERIFY(QFile::exists(QString::fromStdString(path)));
    QVERIFY(!QFile::exists(QString::fromStdString(temp)));
}

void TestEncoderParts::signalBeforePublishingRemovesEverything()
{
    QTemporaryDir dir;
    OutputFile output;
    std::string error;
    QVERIFY(output.Create(dir.filePath("out.ac3").toStdString(), error));
    QVERIFY(!output.AbandonForSignal());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

void TestEncoderParts::arrangementIsChosen_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<qulonglong>("mask");     // 0: the WAV has none
    QTest::addColumn<int>("acmod");           // -1: no -acmod
    QTest::addColumn<int>("lfe");             // -1: no -lfe
    QTest::addColumn<QString>("expected");    // "acmod lfe remix" or "error: text" (exit 2 marked "input")

    // Every arrangement, with and without LFE, from a WAV of just those channels.
    const int counts[8] = {2, 1, 2, 3, 3, 4, 4, 5};
    for (int acmod = 0; acmod < 8; ++acmod)
        for (int lfe = 0; lfe < 2; ++lfe)
            QTest::addRow("-acmod %d -lfe %d, as they are", acmod, lfe)
                << counts[acmod] + lfe << 0ull << acmod << lfe << QString("%1 %2 as they are").arg(acmod).arg(lfe);

    QTest::newRow("mono, no switches") << 1 << 0ull << -1 << -1 << "1 0 as they are";
    QTest::newRow("six unlabelled channels are 5.1") << 6 << 0ull << -1 << -1 << "7 1 as they are";
    QTest::newRow("mask 5.1 with sides") << 6 << 0x60Full << -1 << -1 << "7 1 as they are";
    QTest::newRow("mask 2.1") << 3 << 0x0Bull << -1 << -1 << "2 1 as they are";
    QTest::newRow("mask 5.1, -lfe 1 agrees") << 6 << 0x3Full << -1 << 1 << "7 1 as they are";
    QTest::newRow("-lfe 1 on unlabelled stereo")
        << 2 << 0ull << -1 << 1 << "error: -lfe 1 would take the last of the WAV's 2 channels";
    QTest::newRow("-lfe 1 on unlabelled quad") << 4 << 0ull << -1 << 1 << "error: -lfe 1 would take the last";
    QTest::newRow("-lfe 0 on unlabelled 5.1") << 6 << 0ull << -1 << 0 << "error: -lfe 0 leaves 6 main channels";
    QTest::newRow("-lfe 1 against a stereo mask") << 2 << 0x3ull << -1 << 1 << "error: -lfe 1 contradicts";
    QTest::newRow("-lfe 1 on stereo with -acmod 1 says mono + LFE") << 2 << 0ull << 1 << 1 << "1 1 as they are";

    QTest::newRow("stereo, -acmod 7: up-mix") << 2 << 0ull << 7 << -1 << "7 0 remix";
    QTest::newRow("mono, -acmod 2: up-mix") << 1 << 0ull << 2 << -1 << "2 0 remix";
    QTest::newRow("5.1, -acmod 2: down-mix") << 6 << 0x3Full << 2 << -1 << "2 0 remix";
    QTest::newRow("5.1, -acmod 7 without -lfe drops LFE") << 6 << 0ull << 7 << -1 << "7 0 remix";
    QTest::newRow("5.1, -acmod 6 -lfe 1") << 6 << 0ull << 6 << 1 << "6 1 remix";
    QTest::newRow("5.1, -acmod 0: 1+1") << 6 << 0ull << 0 << -1 << "0 0 remix";
    QTest::newRow("quad mask, -acmod 5: placed by position") << 4 << 0x33ull << 5 << -1 << "5 0 remix";
    QTest::newRow("7.1 mask") << 8 << 0x63Full << -1 << -1 << "7 1 remix";
    QTest::newRow("eight unlabelled channels are 7.1") << 8 << 0ull << -1 << -1 << "7 1 remix";
    QTest::newRow("7.1, -acmod 2") << 8 << 0x63Full << 2 << -1 << "2 0 remix";

    QTest::newRow("seven channels") << 7 << 0ull << -1 << -1 << "error input: AC-3 cannot carry 7 channels";
    QTest::newRow("nine channels, -acmod 7") << 9 << 0ull << 7 << -1 << "error input: AC-3 cannot carry 9";
    QTest::newRow("mask with front centre pair: 2/0") << 4 << 0xC3ull << -1 << -1 << "2 0 remix";
    QTest::newRow("mask 6.1: 3/2 with LFE") << 7 << 0x70Full << -1 << -1 << "7 1 remix";
    QTest::newRow("mask FC+BC: 3/1") << 2 << 0x104ull << -1 << -1 << "5 0 remix";
    QTest::newRow("mask FC+BC, -acmod 4") << 2 << 0x104ull << 4 << -1 << "4 0 remix";
    QTest::newRow("mask BC alone: 2/1") << 1 << 0x100ull << -1 << -1 << "4 0 remix";
    QTest::newRow("mask SL alone: 2/2") << 1 << 0x200ull << -1 << -1 << "6 0 remix";
    QTest::newRow("mask LFE alone: 1/0 with LFE") << 1 << 0x8ull << -1 << -1 << "1 1 remix";
    QTest::newRow("mask TC alone: 1/0") << 1 << 0x800ull << -1 << -1 << "1 0 remix";
    QTest::newRow("mask of 3 bits on 2 channels") << 2 << 0x7ull << -1 << -1
                                                  << "error input: the WAV's channel mask names 3 channels";
    QTest::newRow("mask bit no WAV defines") << 1 << 0x40000ull << -1 << -1 << "error input: no channel arrangement";
}

void TestEncoderParts::arrangementIsChosen()
{
    QFETCH(int, channels);
    QFETCH(qulonglong, mask);
    QFETCH(int, acmod);
    QFETCH(int, lfe);
    QFETCH(QString, expected);
    const ChannelChoice c = ChooseChannels(channels, mask, acmod < 0 ? std::nullopt : std::optional(acmod),
                                           lfe < 0 ? std::nullopt : std::optional(lfe != 0));
    if (expected.startsWith("error")) {
        const QString text = expected.section(": ", 1);
        QVERIFY2(QString::fromStdString(c.error).contains(text), c.error.c_str());
        QCOMPARE(c.inputProblem, expected.startsWith("error input"));
        return;
    }
    QVERIFY2(c.error.empty(), c.error.c_str());
    const QString got = QString("%1 %2 %3").arg(c.acmod).arg(int(c.lfe)).arg(c.remix.empty() ? "as they are" : "remix");
    QCOMPARE(got, expected);
    QCOMPARE(__builtin_popcountll(c.mask), FullBandwidthChannels(c.acmod) + int(c.lfe));
    QCOMPARE(int(Ac3ChannelOrder(c).size()), __builtin_popcountll(c.mask));
    QCOMPARE(c.remixNote.empty(), c.remix.empty());
    if (!c.remix.empty()) {
        QCOMPARE(int(c.remix.size()), __builtin_popcountll(c.mask));
        QCOMPARE(int(c.remix[0].size()), channels);
    }
}

void TestEncoderParts::remixPlacesChannels_data()
{
    QTest::addColumn<qulonglong>("from");
    QTest::addColumn<qulonglong>("to");
    QTest::addColumn<bool>("dualMono");
    QTest::addColumn<int>("cmix");
    QTest::addColumn<int>("smix");
    QTest::addColumn<QString>("matrix");       // rows of the encoded channels, "|" between them

    const qulonglong mono = AV_CH_LAYOUT_MONO, stereo = AV_CH_LAYOUT_STEREO;
    const qulonglong l50 = AV_CH_LAYOUT_5POINT0_BACK, l51 = AV_CH_LAYOUT_5POINT1_BACK;
    // 5.1 to 2/0 at -3 dB / -3 dB: L + 0.707 C + 0.707 Ls, over 2.414 so that nothing overloads;
    // to mono: L + R + 2 * 0.707 C + 0.5 (Ls + Rs), over 4.414.
    QTest::newRow("5.1 to 2/0, -cmix 0 -smix 0") << l51 << stereo << false << 0 << 0
        << "0.414 0 0.293 0 0.293 0|0 0.414 0.293 0 0 0.293";
    QTest::newRow("5.1 to 2/0, -cmix 2 -smix 2") << l51 << stereo << false << 2 << 2
        << "0.667 0 0.333 0 0 0|0 0.667 0.333 0 0 0";
    QTest::newRow("5.0 to 1/0") << l50 << mono << false << 0 << 1 << "0.227 0.227 0.32 0.113 0.113";
    QTest::newRow("stereo to 1/0") << stereo << mono << false << 0 << 0 << "0.5 0.5";
    QTest::newRow("mono to 3/2: the centre") << mono << l50 << false << 0 << 0 << "0|0|1|0|0";
    QTest::newRow("mono to 2/0, -cmix 1") << mono << stereo << false << 1 << 0 << "0.595|0.595";
    QTest::newRow("mono to 1+1: both whole") << mono << stereo << true << 0 << 0 << "1|1";
    QTest::newRow("stereo to 3/2 with LFE: left and right") << stereo << l51 << false << 0 << 0
        << "1 0|0 1|0 0|0 0|0 0|0 0";
    QTest::newRow("2/1 to 2/2: the surround into both") << qulonglong(stereo | AV_CH_BACK_CENTER)
        << qulonglong(AV_CH_LAYOUT_QUAD) << false << 0 << 0 << "1 0 0|0 1 0|0 0 0.707|0 0 0.707";
    QTest::newRow("centre and back centre to 3/2 with LFE: the surround into both")
        << qulonglong(AV_CH_FRONT_CENTER | AV_CH_BACK_CENTER) << l51 << false << 0 << 0
        << "0 0|0 0|1 0|0 0|0 0.707|0 0.707";
    QTest::newRow("centre and back centre to 1/0") << qulonglong(AV_CH_FRONT_CENTER | AV_CH_BACK_CENTER) << mono
        << false << 0 << 0 << "0.586 0.414";
    QTest::newRow("7.1 to 3/2 with LFE") << qulonglong(AV_CH_LAYOUT_7POINT1) << l51 << false << 0 << 0
        << "0.707 0 0 0 0 0 0 0|0 0.707 0 0 0 0 0 0|0 0 0.707 0 0 0 0 0|0 0 0 0.707 0 0 0 0|"
           "0 0 0 0 0.5 0 0.5 0|0 0 0 0 0 0.5 0 0.5";
}

void TestEncoderParts::remixPlacesChannels()
{
    QFETCH(qulonglong, from);
    QFETCH(qulonglong, to);
    QFETCH(bool, dualMono);
    QFETCH(int, cmix);
    QFETCH(int, smix);
    QFETCH(QString, matrix);
    const Remix remix = MakeRemix(from, to, dualMono, MixLevelsFor(cmix, smix));
    QStringList rows;
    for (const auto& row : remix.matrix) {
        QStringList cells;
        for (double g : row)
            cells << QString::number(std::round(g * 1000) / 1000);
        rows << cells.join(' ');
    }
    QCOMPARE(rows.join('|'), matrix);
    QVERIFY(!remix.description.empty());
}

void TestEncoderParts::commandLineIsRead_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");   // "cbr N", "vbr N" or "error: part of the message"

    QTest::newRow("-b alone") << QStringList{"-b", "96", "in.wav", "o.ac3"} << "cbr 96";
    QTest::newRow("-q alone") << QStringList{"-q", "500", "in.wav", "o.ac3"} << "vbr 500";
    QTest::newRow("-b given twice: the last") << QStringList{"-b", "96", "-b", "128", "in.wav", "o.ac3"} << "cbr 128";
    const QString pair = "error: -b and -q cannot be given together";
    QTest::newRow("-q then -b") << QStringList{"-q", "500", "-b", "96", "in.wav", "o.ac3"} << pair;
    QTest::newRow("-b then -q") << QStringList{"-b", "96", "-q", "500", "in.wav", "o.ac3"} << pair;
    const QString order = "switches and their values come before the input and output paths";
    QTest::newRow("a switch after the paths") << QStringList{"in.wav", "o.ac3", "-b"}
                                              << "error: 'in.wav' stands where a switch is expected: " + order;
    QTest::newRow("a switch and value after the paths") << QStringList{"in.wav", "o.ac3", "-b", "96"}
                                                        << "error: 'in.wav' stands where a switch is expected";
    QTest::newRow("an unknown switch") << QStringList{"-zz", "1", "in.wav", "o.ac3"}
                                       << "error: unknown switch '-zz' (-h for help)";
}

void TestEncoderParts::commandLineIsRead()
{
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    std::vector<std::string> list;
    for (const QString& arg : args)
        list.push_back(arg.toStdString());
    const ParsedCommandLine parsed = ParseCommandLine(list);
    if (expected.startsWith("error: ")) {
        QVERIFY2(QString::fromStdString(parsed.error).contains(expected.mid(7)), parsed.error.c_str());
        return;
    }
    QVERIFY2(parsed.error.empty(), parsed.error.c_str());
    const EncoderOptions& o = parsed.options;
    QCOMPARE(o.vbrQuality ? QString("vbr %1").arg(*o.vbrQuality) : QString("cbr %1").arg(o.bitRateKbps), expected);
}

void TestEncoderParts::ratesGoToTheirFamily()
{
    const QList<QPair<int, int>> cases = {{32000, 32000}, {44100, 44100}, {48000, 48000}, {11025, 44100},
                                          {22050, 44100}, {88200, 44100}, {176400, 44100}, {8000, 48000},
                                          {16000, 48000}, {24000, 48000}, {96000, 48000}, {192000, 48000},
                                          {37800, 48000}};
    for (const auto& [in, out] : cases)
        QVERIFY2(Ac3SampleRateFor(in) == out, qPrintable(QString("%1 Hz went to %2").arg(in).arg(Ac3SampleRateFor(in))));
}

void TestEncoderParts::samplesAreUnpacked_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("isFloat");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QList<double>>("expected"); // full scale = 1
    const auto bytes = [](std::initializer_list<int> b) {
        QByteArray a;
        for (int v : b)
            a.append(char(v));
        return a;
    };
    QTest::newRow("u8") << 1 << false << false << bytes({0x80, 0xC0, 0x00}) << QList<double>{0, 0.5, -1};
    QTest::newRow("s16le") << 2 << false << false << bytes({0x00, 0x40, 0x00, 0x80}) << QList<double>{0.5, -1};
    QTest::newRow("s16be") << 2 << false << true << bytes({0x40, 0x00, 0x80, 0x00}) << QList<double>{0.5, -1};
    QTest::newRow("s24le") << 3 << false << false << bytes({0x00, 0x00, 0x40, 0x00, 0x00, 0xE0, 0xFF, 0xFF, 0xFF})
                           << QList<double>{0.5, -0.25, -1.0 / 8388608};
    QTest::newRow("s24be") << 3 << false << true << bytes({0x40, 0x00, 0x00, 0xE0, 0x00, 0x00, 0xFF, 0xFF, 0xFF})
                           << QList<double>{0.5, -0.25, -1.0 / 8388608};
    QTest::newRow("s32le") << 4 << false << false << bytes({0x00, 0x00, 0x00, 0xC0}) << QList<double>{-0.5};
    QTest::newRow("s32be") << 4 << false << true << bytes({0xC0, 0x00, 0x00, 0x00}) << QList<double>{-0.5};
    QTest::newRow("f32le") << 4 << true << false << bytes({0x00, 0x00, 0x40, 0xBF}) << QList<double>{-0.75};
    QTest::newRow("f32be") << 4 << true << true << bytes({0xBF, 0x40, 0x00, 0x00}) << QList<double>{-0.75};
    QTest::newRow("f64le") << 8 << true << false << bytes({0, 0, 0, 0, 0, 0, 0xD0, 0x3F}) << QList<double>{0.25};
    QTest::newRow("f64be") << 8 << true << true << bytes({0x3F, 0xD0, 0, 0, 0, 0, 0, 0}) << QList<double>{0.25};
}

// Every stored sample format reaches the resampler in its native form, at the same scale.
void TestEncoderParts::samplesAreUnpacked()
{
    QFETCH(int, bytes);
    QFETCH(bool, isFloat);
    QFETCH(bool, bigEndian);
    QFETCH(QByteArray, raw);
    QFETCH(QList<double>, expected);
    InputFormat format;
    format.bytesPerSample = bytes;
    format.isFloat = isFloat;
    format.bigEndian = bigEndian;
    std::vector<std::uint8_t> data(raw.begin(), raw.end());
    std::vector<std::int32_t> wide;
    const std::uint8_t* out = UnpackSamples(format, data, wide);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        double value = 0;
        switch (UnpackedFormat(format)) {
        case AV_SAMPLE_FMT_U8: value = (out[i] - 128) / 128.0; break;
        case AV_SAMPLE_FMT_S16: value = reinterpret_cast<const std::int16_t*>(out)[i] / 32768.0; break;
        case AV_SAMPLE_FMT_S32: value = reinterpret_cast<const std::int32_t*>(out)[i] / 2147483648.0; break;
        case AV_SAMPLE_FMT_FLT: value = reinterpret_cast<const float*>(out)[i]; break;
        case AV_SAMPLE_FMT_DBL: value = reinterpret_cast<const double*>(out)[i]; break;
        default: QFAIL("no format for these samples");
        }
        QCOMPARE(value, expected[i]);
    }
}

QTEST_GUILESS_MAIN(TestEncoderParts)
#include "tst_encoder_parts.moc"
