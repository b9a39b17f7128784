// zarvo.exe end to end: what it prints, which inputs it reads or refuses, and
// that a failed or interrupted run never leaves an output file behind.

#include "ac3reader.h"
#include "encoderrun.h"
#include "wavmaker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdint>

extern "C" {
#include <libavfilter/version.h>
}
#include <csignal>
#include <sys/stat.h>

namespace {

// Files in `dir` other than the inputs the test wrote.
QStringList Leftovers(const QString& dir)
{
    QStringList found = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    found.removeIf([](const QString& name) { return name.endsWith(".wav") || name == "keep.ac3"; });
    return found;
}

QByteArray LeBytes(std::uint32_t value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

} // namespace

class TestEncoderFiles : public QObject {
    Q_OBJECT

private slots:
    void init();
    void windowDefaultsAreSilent_data();
    void windowDefaultsAreSilent();
    void unavailableRequestsWarn_data();
    void unavailableRequestsWarn();
    void failuresAreErrors_data();
    void failuresAreErrors();
    void sampleFormatsAreRead_data();
    void sampleFormatsAreRead();
    void audioEndFollowsReadToEof_data();
    void audioEndFollowsReadToEof();
    void oddLayoutsAreRead_data();
    void oddLayoutsAreRead();
    void inputCutWhileReadFailsTheRun_data();
    void inputCutWhileReadFailsTheRun();
    void everyMaskPositionIsHeard_data();
    void everyMaskPositionIsHeard();
    void outputFolderRenamedDuringTheRun_data();
    void outputFolderRenamedDuringTheRun();
    void existingOutputIsLeftAlone();
    void signalsEndTheRunCleanly_data();
    void signalsEndTheRunCleanly();
    void lostReaderOrFileLimitLeavesNoFile_data();
    void lostReaderOrFileLimitLeavesNoFile();
    void exitCodeTellsWhetherTheOutputIsThere();
    void outputIsPublished_data();
    void outputIsPublished();
    void lowestBitRateIsNamed_data();
    void lowestBitRateIsNamed();
    void helpListsExitCodes();
    void filtersWithoutTheirLibraryFailTheFile();
    void pathNamedLikeHelpIsEncoded();

private:
    QString longWav();
    std::unique_ptr<QTemporaryDir> dir_;
    QTemporaryDir longDir_;
    QString path(const QString& name) const { return dir_->filePath(name); }
};

void TestEncoderFiles::init()
{
    QVERIFY2(QFile::exists(EncoderPath()), qPrintable(EncoderPath() + " is missing"));
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestEncoderFiles::windowDefaultsAreSilent_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("bits");
    QTest::newRow("stereo 16-bit 48 kHz") << 2 << 48000 << 16;
    QTest::newRow("5.1 16-bit 48 kHz") << 6 << 48000 << 16;
    QTest::newRow("5.1 24-bit 44.1 kHz") << 6 << 44100 << 24;
    QTest::newRow("mono 16-bit 32 kHz") << 1 << 32000 << 16;
}

void TestEncoderFiles::windowDefaultsAreSilent()
{
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, bits);
    WavPlan plan;
    plan.channels = channels;
    plan.sampleRate = rate;
    plan.bits = bits;
    plan.samples = rate / 2;
    QVERIFY(WriteWav(path("in.wav"), plan));

    const EncoderRun run = RunEncoder(WindowDefaults() + QStringList{path("in.wav"), path("out.ac3")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    // Standard output: progress 0..100, each once and in order, then the summary.
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 102);
    for (int i = 0; i <= 100; ++i)
        QCOMPARE(lines[i], QByteArray("progress: ") + QByteArray::number(i) + "%");
    QVERIFY2(lines.last().startsWith("done: "), lines.last().constData());
    QVERIFY(ReadAc3File(path("out.ac3")).error.isEmpty());
    QCOMPARE(Leftovers(dir_->path()), QStringList{"out.ac3"});
}

void TestEncoderFiles::unavailableRequestsWarn_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("warning");

    QTest::newRow("-dnorm 00") << 2 << 48000 << QStringList{"-dnorm", "00"} << "dialogue level 0 is reserved";
    QTest::newRow("-ltrtsmix 1 on 5.1") << 6 << 48000 << QStringList{"-xbsi1", "1", "-ltrtsmix", "1"}
                                        << "-ltrtsmix 1 (+1.5 dB) is reserved for surround channels";
    QTest::newRow("96 kHz") << 2 << 96000 << QStringList{} << "96000 Hz is not an AC-3 sample rate: resampling";
    QTest::newRow("22.05 kHz") << 1 << 22050 << QStringList{}
                               << "22050 Hz is not an AC-3 sample rate: resampling to 44100 Hz";
    QTest::newRow("8 kHz") << 1 << 8000 << QStringList{} << "8000 Hz is not an AC-3 sample rate: resampling to 48000 Hz";
    QTest::newRow("-threads 2 with a filter") << 2 << 48000 << QStringList{"-threads", "2", "-dcfilter", "1"}
                                              << "encoding on one thread";
}

void TestEncoderFiles::unavailableRequestsWarn()
{
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(QStringList, switches);
    QFETCH(QString, warning);
    WavPlan plan;
    plan.channels = channels;
    plan.sampleRate = rate;
    plan.samples = rate / 4;
    QVERIFY(WriteWav(path("in.wav"), plan));

    const EncoderRun run = RunEncoder(WindowDefaults() + switches + QStringList{path("in.wav"), path("out.ac3")});
    QCOMPARE(run.exitCode, 0);
    const QStringList warnings = run.lines("warning: ");
    QVERIFY2(warnings.size() == 1, qPrintable(warnings.join('\n')));
    QVERIFY2(warnings[0].contains(warning), qPrintable(warnings[0]));
    QVERIFY(ReadAc3File(path("out.ac3")).error.isEmpty());
}

void TestEncoderFiles::failuresAreErrors_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("input");     // "tone"/"tone6": a stereo/5.1 WAV; "missing"; else the file in hex
    QTest::addColumn<QString>("output");    // file name in the test folder, or a path under a missing folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");   // part of the error line; "IN"/"OUT" stand for the paths

    const QString tone = "tone";
    auto riff = [](int channels, int tag, int bits, int align, std::uint32_t rate = 48000) {
        QByteArray fmt = LeBytes(std::uint32_t(tag), 2) + LeBytes(std::uint32_t(channels), 2) + LeBytes(rate, 4) +
                         LeBytes(rate * std::uint32_t(align), 4) + LeBytes(std::uint32_t(align), 2) +
                         LeBytes(std::uint32_t(bits), 2);
        QByteArray body = "WAVE" + RiffChunk("fmt ", fmt) + RiffChunk("data", QByteArray(4800, '\x10'));
        return QString::fromLatin1(("RIFF" + LeBytes(std::uint32_t(body.size()), 4) + body).toHex());
    };

    QTest::newRow("-b 385") << QStringList{"-b", "385"} << tone << "o.ac3" << 1 << "bad value '385' for -b";
    QTest::newRow("-b empty") << QStringList{"-b", ""} << tone << "o.ac3" << 1 << "bad value '' for -b";
    QTest::newRow("-b 700") << QStringList{"-b", "700"} << tone << "o.ac3" << 1 << "bad value '700' for -b";
    QTest::newRow("-threads 1.5") << QStringList{"-threads", "1.5"} << tone << "o.ac3" << 1
                                  << "bad value '1.5' for -threads";
    QTest::newRow("-threads empty") << QStringList{"-threads", ""} << tone << "o.ac3" << 1
                                    << "bad value '' for -threads";
    QTest::newRow("-w 61") << QStringList{"-w", "61"} << tone << "o.ac3" << 1 << "bad value '61' for -w";
    QTest::newRow("-w text") << QStringList{"-w", "abc"} << tone << "o.ac3" << 1 << "bad value 'abc' for -w";
    QTest::newRow("-q 0") << QStringList{"-q", "0"} << tone << "o.ac3" << 1 << "bad value '0' for -q";
    QTest::newRow("-dynrng 6") << QStringList{"-dynrng", "6"} << tone << "o.ac3" << 1 << "bad value '6' for -dynrng";
    QTest::newRow("-dnorm 32") << QStringList{"-dnorm", "32"} << tone << "o.ac3" << 1 << "bad value '32' for -dnorm";
    QTest::newRow("unknown switch") << QStringList{"-zz", "1"} << tone << "o.ac3" << 1 << "unknown switch '-zz'";
    QTest::newRow("switch without value") << QStringList{"-b"} << tone << "o.ac3" << 1 << "-b has no value";
    QTest::newRow("-lfe 1 on stereo without a mask") << QStringList{"-lfe", "1"} << tone << "o.ac3" << 1
                                                     << "-lfe 1 would take the last of the WAV's 2 channels";
    QTest::newRow("missing input") << QStringList{} << "missing" << "o.ac3" << 2 << "IN: No such file";
    QTest::newRow("empty input") << QStringList{} << "" << "o.ac3" << 2 << "IN: not a WAV file";
    QTest::newRow("not RIFF") << QStringList{} << QString::fromLatin1(QByteArray("hello, this is text\n").toHex())
                              << "o.ac3" << 2 << "IN: not a WAV file";
    QTest::newRow("truncated header") << QStringList{} << riff(2, 1, 16, 4).left(60) << "o.ac3" << 2
                                      << "IN: not a WAV file";
    QTest::newRow("zero channels") << QStringList{} << riff(0, 1, 16, 0) << "o.ac3" << 2
                                   << "IN: the WAV declares no channels";
    QTest::newRow("A-law") << QStringList{} << riff(2, 6, 8, 2) << "o.ac3" << 2 << "IN: unsupported sample format";
    QTest::newRow("no samples") << QStringList{} << riff(2, 1, 16, 4).left(88) << "o.ac3" << 2
                                << "IN: the WAV file holds no audio samples";
    WavPlan sizeZeroThenList;
    sizeZeroThenList.samples = 0;
    sizeZeroThenList.declaredDataSize = 0;
    sizeZeroThenList.afterData = RiffChunk("LIST", "INFOISFT" + LeBytes(6, 4) + "tool\0\0");
    QTest::newRow("data size 0, then a LIST chunk") << QStringList{} << QString::fromLatin1(MakeWav(sizeZeroThenList).toHex())
                                                    << "o.ac3" << 2 << "IN: the WAV file holds no audio samples";
    QTest::newRow("rate 2 Hz") << QStringList{} << riff(2, 1, 16, 4, 2) << "o.ac3" << 2
                               << "IN: the WAV declares a sample rate of 2 Hz";
    QTest::newRow("rate 1.18 GHz") << QStringList{} << riff(2, 1, 16, 4, 1180000000u) << "o.ac3" << 2
                                   << "IN: the WAV declares a sample rate of 1180000000 Hz";
    QTest::newRow("pipe without a writer") << QStringList{} << "fifo" << "o.ac3" << 2 << "IN: is not a regular file";
    QTest::newRow("folder as input") << QStringList{} << "folder" << "o.ac3" << 2 << "IN: is a folder";
    QTest::newRow("folder as output") << QStringList{} << tone << "folder.ac3" << 3 << "OUT: is a folder";
    QTest::newRow("seven channels") << QStringList{} << riff(7, 1, 16, 14) << "o.ac3" << 2
                                    << "IN: AC-3 cannot carry 7 channels";
    QTest::newRow("nine channels, -acmod 7") << QStringList{"-acmod", "7"} << riff(9, 1, 16, 18) << "o.ac3" << 2
                                             << "IN: AC-3 cannot carry 9 channels";
    WavPlan threeBitsTwoChannels;
    threeBitsTwoChannels.samples = 4800;
    threeBitsTwoChannels.mask = 0x7;
    QTest::newRow("mask with more bits than channels")
        << QStringList{} << QString::fromLatin1(MakeWav(threeBitsTwoChannels).toHex()) << "o.ac3" << 2
        << "IN: the WAV's channel mask names 3 channels";
    WavPlan reservedBit;
    reservedBit.channels = 1;
    reservedBit.samples = 4800;
    reservedBit.mask = 0x40000;
    QTest::newRow("mask position no WAV defines") << QStringList{} << QString::fromLatin1(MakeWav(reservedBit).toHex())
                                                  << "o.ac3" << 2 << "IN: AC-3 has no channel arrangement";
    QTest::newRow("missing output folder") << QStringList{} << tone << "nowhere/o.ac3" << 3
                                           << "OUT: the output folder";
    QTest::newRow("output folder is a file") << QStringList{} << tone << "in.wav/o.ac3" << 3
                                             << "OUT: the output folder";
    QTest::newRow("32 kbit/s for 5.1") << QStringList{"-b", "32"} << "tone6" << "o.ac3" << 1
                                       << "-b 32 is too low for 3/2 with LFE with these switches: the lowest bit "
                                          "rate it can use is 48 kbit/s";
    QTest::newRow("-q with -b") << QStringList{"-q", "500", "-b", "96"} << tone << "o.ac3" << 1
                                << "-b and -q cannot be given together";
}

void TestEncoderFiles::failuresAreErrors()
{
    QFETCH(QStringList, switches);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    const QString in = path("in.wav");
    if (input.startsWith("tone")) {
        WavPlan plan;
        plan.channels = input == "tone6" ? 6 : 2;
        QVERIFY(WriteWav(in, plan));
    }
    else if (input == "fifo") {
        QVERIFY(mkfifo(QFile::encodeName(in).constData(), 0600) == 0);
    }
    else if (input == "folder") {
        QVERIFY(QDir().mkdir(in));
    }
    else if (input != "missing") {
        QFile file(in);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex(input.toLatin1()));
    }
    const QString out = path(output);
    if (output == "folder.ac3")
        QVERIFY(QDir().mkdir(out));
    message.replace("IN", in).replace("OUT", out);

    const EncoderRun run = RunEncoder(switches + QStringList{in, out});
    QCOMPARE(run.exitCode, exitCode);
    const QStringList errors = run.lines("error: ");
    QVERIFY2(errors.size() == 1, qPrintable(run.out + run.err));
    QVERIFY2(errors[0].contains(message), qPrintable(errors[0]));
    QVERIFY2(Leftovers(dir_->path()).isEmpty(), qPrintable(Leftovers(dir_->path()).join(' ')));
}

void TestEncoderFiles::sampleFormatsAreRead_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("floating");
    QTest::addColumn<bool>("extensible");
    QTest::newRow("8-bit") << 8 << false << false;
    QTest::newRow("16-bit") << 16 << false << false;
    QTest::newRow("24-bit") << 24 << false << false;
    QTest::newRow("32-bit") << 32 << false << false;
    QTest::newRow("32-bit float") << 32 << true << false;
    QTest::newRow("64-bit float") << 64 << true << false;
    QTest::newRow("24-bit extensible") << 24 << false << true;
    QTest::newRow("32-bit float extensible") << 32 << true << true;
}

// A sine of amplitude 0.5 decodes at RMS 0.354 whatever the sample format.
void TestEncoderFiles::sampleFormatsAreRead()
{
    QFETCH(int, bits);
    QFETCH(bool, floating);
    QFETCH(bool, extensible);
    WavPlan plan;
    plan.bits = bits;
    plan.floating = floating;
    if (extensible)
        plan.mask = 0x3;
    QVERIFY(WriteWav(path("in.wav"), plan));

    const EncoderRun run = RunEncoder(WindowDefaults() + QStringList{path("in.wav"), path("out.ac3")});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    const DecodedAudio audio = DecodeAc3(path("out.ac3"));
    QVERIFY2(audio.error.isEmpty(), qPrintable(audio.error));
    for (const auto& channel : audio.channels) {
        const double rms = Rms(channel, 4800, 43200);
        QVERIFY2(std::abs(rms - 0.3536) < 0.02, qPrintable(QStringLiteral("RMS %1").arg(rms)));
    }
}

void TestEncoderFiles::audioEndFollowsReadToEof_data()
{
    QTest::addColumn<QString>("readToEof");
    QTest::addColumn<qint64>("declared");   // data size written in the header, -1 for the true one
    QTest::addColumn<QByteArray>("after");  // bytes after the samples
    QTest::addColumn<qint64>("samples");    // stereo 16-bit sample frames expected to be encoded
    QTest::addColumn<QString>("warning");   // part of the one warning line, or empty for none

    const qint64 n = 48000;                 // samples in the file
    const QByteArray list = RiffChunk("LIST", "INFOISFT" + LeBytes(6, 4) + "tool\0\0");
    const QByteArray id3 = RiffChunk("id3 ", QByteArray(33, 'x'));
    const QByteArray junk(9600 * 4 + 3, '\x55');

    QTest::newRow("LIST after the data, -readtoeof 1") << "1" << qint64(-1) << list << n << QString();
    QTest::newRow("LIST and id3 after the data, -readtoeof 1") << "1" << qint64(-1) << list + id3 << n << QString();
    QTest::newRow("LIST after the data, -readtoeof 0") << "0" << qint64(-1) << list << n << QString();
    // A recording still being written: as far as it goes, saying so.
    const QString noLength = "the header gives no length (a recording still being written?): encoding the 1.000 s "
                             "the file holds now";
    QTest::newRow("size 0, -readtoeof 1") << "1" << qint64(0) << QByteArray() << n << noLength;
    QTest::newRow("size FFFFFFFF, -readtoeof 1") << "1" << qint64(0xFFFFFFFF) << QByteArray() << n << noLength;
    QTest::newRow("size FFFFFFFF, -readtoeof 0") << "0" << qint64(0xFFFFFFFF) << QByteArray() << n << noLength;
    QTest::newRow("size too small, -readtoeof 1") << "1" << qint64(4 * 1000) << QByteArray() << n << QString();
    QTest::newRow("size too small, -readtoeof 0") << "0" << qint64(4 * 1000) << QByteArray() << qint64(1000) << QString();
    QTest::newRow("size too small, audio then LIST, -readtoeof 1") << "1" << qint64(4 * 1000) << list << n + 11 << QString();
    QTest::newRow("size past the end, -readtoeof 0") << "0" << qint64(4 * n * 2) << QByteArray() << n
        << "encoding the 1.000 s there of the 2.000 s it declares";
    QTest::newRow("size past the end, -readtoeof 1") << "1" << qint64(4 * n * 2) << QByteArray() << n
        << "the file ends before its data chunk does: encoding the 1.000 s there of the 2.000 s it declares";
    QTest::newRow("junk after the data, -readtoeof 1") << "1" << qint64(-1) << junk << n + 9600 << QString();
    QTest::newRow("junk after the data, -readtoeof 0") << "0" << qint64(-1) << junk << n << QString();
}

void TestEncoderFiles::audioEndFollowsReadToEof()
{
    QFETCH(QString, readToEof);
    QFETCH(qint64, declared);
    QFETCH(QByteArray, after);
    QFETCH(qint64, samples);
    QFETCH(QString, warning);
    WavPlan plan;
    plan.samples = 48000;
    if (declared >= 0)
        plan.declaredDataSize = std::uint32_t(declared);
    plan.afterData = after;
    QVERIFY(WriteWav(path("in.wav"), plan));

    QStringList args = WindowDefaults();
    args[args.indexOf("-readtoeof") + 1] = readToEof;
    const EncoderRun run = RunEncoder(args + QStringList{path("in.wav"), path("out.ac3")});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QStringList warnings = run.lines("warning: ");
    QVERIFY2(warning.isEmpty() ? run.err.isEmpty() : warnings.size() == 1 && warnings[0].contains(warning),
             run.err.constData());
    const Ac3Stream stream = ReadAc3File(path("out.ac3"));
    QVERIFY2(stream.error.isEmpty(), qPrintable(stream.error));
    QCOMPARE(qint64(stream.frames.size()), (samples + 256 + 1535) / 1536);
}

void TestEncoderFiles::oddLayoutsAreRead_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("zerosAfter");  // bytes of zeros appended, without writing them (a sparse file)
    QTest::addColumn<QString>("readToEof");
    QTest::addColumn<qint64>("samples");     // stereo 16-bit sample frames expected to be encoded

    WavPlan plan;
    plan.samples = 48000;
    const QByteArray wav = MakeWav(plan);    // "RIFF" size "WAVE", fmt at 12 (24 bytes), data header at 36
    auto rf64 = [&](quint64 dataSize) {
        QByteArray body = wav;
        body.replace(0, 4, "RF64").replace(4, 4, QByteArray(4, '\xFF')).replace(40, 4, QByteArray(4, '\xFF'));
        QByteArray ds64 = LeBytes(0, 4) + LeBytes(0, 4) + LeBytes(std::uint32_t(dataSize), 4) +
                          LeBytes(std::uint32_t(dataSize >> 32), 4) + QByteArray(12, '\0');
        return body.insert(12, RiffChunk("ds64", ds64));
    };
    QByteArray twoData = wav;
    twoData.insert(36, RiffChunk("data", wav.mid(44, 400)));

    QTest::newRow("RF64, data size 2^63 - 256") << rf64(0x7FFFFFFFFFFFFF00ull) << qint64(0) << "1" << qint64(48000);
    QTest::newRow("RF64, data size 2^64 - 256") << rf64(0xFFFFFFFFFFFFFF00ull) << qint64(0) << "0" << qint64(48000);
    QTest::newRow("short data chunk before another") << twoData << qint64(0) << "1" << qint64(100);
    QTest::newRow("2 GB of zeros after the data, -readtoeof 0") << wav << (qint64(2) << 30) << "0" << qint64(48000);
}

// The header alone says where the audio is: nothing is walked, whatever follows.
void TestEncoderFiles::oddLayoutsAreRead()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, zerosAfter);
    QFETCH(QString, readToEof);
    QFETCH(qint64, samples);
    {
        QFile in(path("in.wav"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        QVERIFY(in.write(file) == file.size());
        QVERIFY(in.resize(file.size() + zerosAfter));
    }
    QStringList args = WindowDefaults();
    args[args.indexOf("-readtoeof") + 1] = readToEof;
    const EncoderRun run = RunEncoder(args + QStringList{path("in.wav"), path("out.ac3")});
    QVERIFY2(run.exitCode == 0 && !run.crashed, run.out + run.err);
    const Ac3Stream stream = ReadAc3File(path("out.ac3"));
    QVERIFY2(stream.error.isEmpty(), qPrintable(stream.error));
    QCOMPARE(qint64(stream.frames.size()), (samples + 256 + 1535) / 1536);
}

void TestEncoderFiles::inputCutWhileReadFailsTheRun_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<double>("cutAt");         // share of the samples left

    const QList<QPair<const char*, QStringList>> modes = {
        {"one thread", {"-threads", "1"}}, {"two threads", {"-threads", "2"}}, {"filters", {"-dcfilter", "1"}}};
    for (const auto& [name, switches] : modes)
        for (double cut : {0.4, 0.95})
            QTest::addRow("%s, %d%% left", name, int(cut * 100)) << switches << 48000 << cut;
    QTest::newRow("resampled, 40% left") << QStringList{} << 22050 << 0.4;
    QTest::newRow("resampled, 95% left") << QStringList{} << 22050 << 0.95;
}

// Fewer samples than the header promised when the run began: exit 4 with the
// figures, and no output.
void TestEncoderFiles::inputCutWhileReadFailsTheRun()
{
    QFETCH(QStringList, switches);
    QFETCH(int, sampleRate);
    QFETCH(double, cutAt);
    WavPlan plan;
    plan.sampleRate = sampleRate;
    plan.samples = std::int64_t(sampleRate) * 20;
    QVERIFY(WriteWav(path("in.wav"), plan));
    const std::int64_t samplesLeft = std::int64_t(double(plan.samples) * cutAt);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString preload = QCoreApplication::applicationDirPath() + "/libzarvo_input.so";
    QVERIFY2(QFile::exists(preload), qPrintable(preload));
    environment.insert("LD_PRELOAD", preload);
    environment.insert("ZARVO_INPUT_PATH", QFileInfo(path("in.wav")).canonicalFilePath());
    environment.insert("ZARVO_SHRINK_AT", QString::number(44 + samplesLeft * 4));

    const EncoderRun run = RunEncoder(switches + QStringList{path("in.wav"), path("o.ac3")}, 60000, environment);
    QCOMPARE(run.exitCode, 4);
    // A run starting after the cut finds nothing at its start: the figure is where it stopped.
    const QRegularExpression figures("the input ended early: ([0-9.]+) s of audio where its header promised "
                                     "20\\.000 s");
    const QRegularExpressionMatch match = figures.match(QString::fromUtf8(run.err));
    QVERIFY2(match.hasMatch(), run.err);
    const double found = match.captured(1).toDouble();
    QVERIFY2(found >= double(samplesLeft) / sampleRate - 0.001 && found < 20, run.err);
    QVERIFY2(Leftovers(dir_->path()).isEmpty(), qPrintable(Leftovers(dir_->path()).join(' ')));
}

void TestEncoderFiles::everyMaskPositionIsHeard_data()
{
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<QStringList>("switches");

    const char* names[18] = {"FL", "FR", "FC", "LFE", "BL", "BR", "FLC", "FRC", "BC",
                             "SL", "SR", "TC", "TFL", "TFC", "TFR", "TBL", "TBC", "TBR"};
    for (int bit = 0; bit < 18; ++bit)
        QTest::addRow("%s alone", names[bit]) << quint32(1u << bit) << QStringList{};
    QTest::newRow("FC+BC") << 0x104u << QStringList{};
    QTest::newRow("FC+BC, -acmod 7 -lfe 1") << 0x104u << QStringList{"-acmod", "7", "-lfe", "1"};
    QTest::newRow("FC+BC, -acmod 4") << 0x104u << QStringList{"-acmod", "4"};
    QTest::newRow("FC+BC, -acmod 1") << 0x104u << QStringList{"-acmod", "1"};
    QTest::newRow("FL+FR+FLC+FRC") << 0xC3u << QStringList{};
    QTest::newRow("SL+BC, -acmod 2") << 0x300u << QStringList{"-acmod", "2"};
    QTest::newRow("TC+TBC+LFE") << 0x10808u << QStringList{};
    QTest::newRow("5.1 with BC (6.1)") << 0x70Fu << QStringList{};
}

// A tone in each WAV channel (a low one for LFE, which carries only the bass)
// is found in the decoded output.
void TestEncoderFiles::everyMaskPositionIsHeard()
{
    QFETCH(quint32, mask);
    QFETCH(QStringList, switches);
    QList<double> tones;
    for (int bit = 0; bit < 18; ++bit)
        if (mask >> bit & 1)
            tones << (bit == 3 ? 60.0 : 700.0 + 400.0 * tones.size());
    WavPlan plan;
    plan.channels = int(tones.size());
    plan.mask = mask;
    plan.signal = [&tones](int ch, std::int64_t i) {
        return 0.5 * std::sin(2 * std::numbers::pi * tones[ch] * double(i) / 48000);
    };
    QVERIFY(WriteWav(path("in.wav"), plan));
    const EncoderRun run = RunEncoder(switches + QStringList{path("in.wav"), path("o.ac3")});
    QVERIFY2(run.exitCode == 0, run.err);
    const DecodedAudio audio = DecodeAc3(path("o.ac3"), 0.0);
    QVERIFY2(audio.error.isEmpty(), qPrintable(audio.error));
    for (double tone : tones) {
        double strongest = 0;
        for (const auto& channel : audio.channels) {
            double re = 0, im = 0;
            const std::size_t from = 4800, to = std::min<std::size_t>(channel.size(), 43200);
            for (std::size_t i = from; i < to; ++i) {
                const double phase = 2 * std::numbers::pi * tone * double(i) / audio.sampleRate;
                re += channel[i] * std::cos(phase);
                im += channel[i] * std::sin(phase);
            }
            strongest = std::max(strongest, 2 * std::hypot(re, im) / double(to - from));
        }
        QVERIFY2(strongest > 0.1, qPrintable(QString("%1 Hz reaches %2 at most: %3").arg(tone).arg(strongest)
                                                 .arg(QString::fromUtf8(run.err))));
    }
}

void TestEncoderFiles::outputFolderRenamedDuringTheRun_data()
{
    QTest::addColumn<bool>("interrupted");
    QTest::newRow("the run ends: the output is in the renamed folder") << false;
    QTest::newRow("SIGTERM: nothing is left in the renamed folder") << true;
}

// The output folder is renamed once the temporary file is there: publishing
// and removing still find it.
void TestEncoderFiles::outputFolderRenamedDuringTheRun()
{
    QFETCH(bool, interrupted);
    QVERIFY(WriteWav(path("in.wav"), WavPlan{}));
    QVERIFY(QDir().mkdir(path("before")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", QCoreApplication::applicationDirPath() + "/libzarvo_input.so");
    environment.insert("ZARVO_INPUT_PATH", QFileInfo(path("in.wav")).canonicalFilePath());
    environment.insert("ZARVO_HOLD_UNTIL", path("go"));
    QProcess encoder;
    encoder.setProcessEnvironment(environment);
    encoder.start(EncoderPath(), WindowDefaults() + QStringList{path("in.wav"), path("before/o.ac3")});
    QVERIFY(encoder.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(path("before")).entryList(QDir::Files | QDir::Hidden).isEmpty(), 10000);
    QVERIFY(QDir().rename(path("before"), path("after")));
    if (interrupted)
        ::kill(pid_t(encoder.processId()), SIGTERM);
    QFile gate(path("go"));
    QVERIFY(gate.open(QIODevice::WriteOnly));
    gate.close();
    QVERIFY(encoder.waitForFinished(30000));
    const QByteArray err = encoder.readAllStandardError();
    const QStringList left = QDir(path("after")).entryList(QDir::Files | QDir::Hidden);
    if (interrupted) {
        QCOMPARE(encoder.exitCode(), 128 + SIGTERM);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    } else {
        QVERIFY2(encoder.exitCode() == 0, err.constData());
        QCOMPARE(left, QStringList{"o.ac3"});
        QVERIFY(ReadAc3File(path("after/o.ac3")).error.isEmpty());
    }
}

void TestEncoderFiles::existingOutputIsLeftAlone()
{
    QVERIFY(WriteWav(path("in.wav"), WavPlan{}));
    {
        QFile keep(path("keep.ac3"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("not to be replaced");
    }
    const EncoderRun run = RunEncoder(WindowDefaults() + QStringList{path("in.wav"), path("keep.ac3")});
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.lines("error: "), QStringList{"error: " + path("keep.ac3") + ": the output file already exists"});
    QFile keep(path("keep.ac3"));
    QVERIFY(keep.open(QIODevice::ReadOnly));
    QCOMPARE(keep.readAll(), QByteArray("not to be replaced"));
    QVERIFY(Leftovers(dir_->path()).isEmpty());
}

// A 5.1 input long enough to be caught in the middle of its encode; written once.
QString TestEncoderFiles::longWav()
{
    const QString path = longDir_.filePath("long.wav");
    if (!QFile::exists(path)) {
        WavPlan plan;
        plan.channels = 6;
        plan.samples = 48000 * 120;
        plan.signal = [](int ch, std::int64_t i) { return 0.3 * std::sin(double(i * (ch + 3)) / 50); };
        WriteWav(path, plan);
    }
    return path;
}

void TestEncoderFiles::signalsEndTheRunCleanly_data()
{
    QTest::addColumn<QList<int>>("sent");  // sent one after another, 50 ms apart
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("switches");

    const QStringList one{"-threads", "1", "-dcfilter", "1"};
    const QStringList four{"-threads", "4"};
    QTest::newRow("SIGTERM") << QList<int>{SIGTERM} << 143 << one;
    QTest::newRow("SIGTERM, four threads") << QList<int>{SIGTERM} << 143 << four;
    QTest::newRow("SIGINT (Ctrl-C)") << QList<int>{SIGINT} << 130 << one;
    QTest::newRow("SIGINT, four threads") << QList<int>{SIGINT} << 130 << four;
    QTest::newRow("SIGHUP") << QList<int>{SIGHUP} << 129 << one;
    QTest::newRow("SIGHUP, four threads") << QList<int>{SIGHUP} << 129 << four;
    QTest::newRow("SIGQUIT") << QList<int>{SIGQUIT} << 131 << one;
    QTest::newRow("SIGALRM") << QList<int>{SIGALRM} << 142 << one;
    QTest::newRow("SIGPIPE sent from outside") << QList<int>{SIGPIPE} << 141 << one;
    QTest::newRow("stray SIGUSR1, then SIGTERM") << QList<int>{SIGUSR1, SIGTERM} << 143 << one;
    QTest::newRow("stray SIGUSR2, then SIGINT") << QList<int>{SIGUSR2, SIGINT} << 130 << one;
}

// A signal in the middle of an encode: the temporary file goes, no output appears.
void TestEncoderFiles::signalsEndTheRunCleanly()
{
    QFETCH(QList<int>, sent);
    QFETCH(int, exitCode);
    QFETCH(QStringList, switches);
    QProcess process;
    // Slow reads keep the run going; a close of the temporary output that lingers shows
    // any worker still writing to it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", QCoreApplication::applicationDirPath() + "/libzarvo_input.so");
    environment.insert("ZARVO_INPUT_PATH", QFileInfo(longWav()).canonicalFilePath());
    environment.insert("ZARVO_READ_DELAY_MS", "1");
    environment.insert("ZARVO_SLOW_CLOSE_MS", "300");
    process.setProcessEnvironment(environment);
    process.start(EncoderPath(), WindowDefaults() + switches + QStringList{longWav(), path("long.ac3")});
    QByteArray seen;
    while (!seen.contains("progress: 2%") && process.waitForReadyRead(20000))
        seen += process.readAllStandardOutput();
    QVERIFY2(seen.contains("progress: 2%"), seen.constData());
    QCOMPARE(Leftovers(dir_->path()).size(), 1); // the temporary file, under a hidden name
    QVERIFY(Leftovers(dir_->path())[0].startsWith(".long.ac3."));

    for (int signal : sent) {
        QVERIFY2(process.state() == QProcess::Running, "a signal before the last ended the run");
        ::kill(pid_t(process.processId()), signal);
        QTest::qWait(50);
    }
    QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    // The signal's line alone: the workers that were writing saw no error of their own.
    const QByteArray err = process.readAllStandardError();
    const QByteArray expected = "error: interrupted by signal " + QByteArray::number(exitCode - 128) +
                                ": the output was not written\n";
    QVERIFY2(err == expected, err.constData());
    QVERIFY2(Leftovers(dir_->path()).isEmpty(), qPrintable(Leftovers(dir_->path()).join(' ')));
}

void TestEncoderFiles::lostReaderOrFileLimitLeavesNoFile_data()
{
    QTest::addColumn<QString>("shell");     // runs the encoder as "$0" "$@"
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // A pipe whose reader is gone before the encoder starts: its first line, printed once its
    // output is open, fails. (A reader that leaves after a few lines does not always leave
    // before the run ends: the lines come every 100 ms, and a short run may be whole by then.)
    QTest::newRow("output to a pipe with no reader")
        << R"(d=$(mktemp -d); mkfifo "$d/p"; exec 4<>"$d/p" 5>"$d/p" 4<&-; rm -r "$d";)"
           R"( "$0" "$@" 2>/dev/null >&5; exit $?)"
        << 141 << "";
    QTest::newRow("file size limit 200 KB") << R"(ulimit -f 200; exec "$0" "$@" >/dev/null)" << 3
                                            << "cannot write the output (File too large)";
}

void TestEncoderFiles::lostReaderOrFileLimitLeavesNoFile()
{
    QFETCH(QString, shell);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QProcess process;
    process.start("bash", QStringList{"-c", shell, EncoderPath()} + WindowDefaults() +
                              QStringList{"-threads", "1", longWav(), path("long.ac3")});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), exitCode);
    QVERIFY2(process.readAllStandardError().contains(message.toUtf8()), qPrintable(message));
    QVERIFY2(Leftovers(dir_->path()).isEmpty(), qPrintable(Leftovers(dir_->path()).join(' ')));
}

// SIGTERM at any moment of a short run: 0 means the output is there and
// whole, 143 that nothing is there; never a temporary file.
void TestEncoderFiles::exitCodeTellsWhetherTheOutputIsThere()
{
    WavPlan plan;
    plan.samples = 48000;
    QVERIFY(WriteWav(path("short.wav"), plan));
    for (int attempt = 0; attempt < 30; ++attempt) {
        const QString out = path("short.ac3");
        QFile::remove(out);
        QProcess process;
        process.start(EncoderPath(), WindowDefaults() + QStringList{path("short.wav"), out});
        QVERIFY(process.waitForReadyRead(10000));
        QThread::usleep(std::uint64_t(attempt % 10) * 2000);
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        const int code = process.exitCode();
        const QString where = QStringLiteral("attempt %1, exit %2").arg(attempt).arg(code);
        QVERIFY2(code == 0 || code == 143, qPrintable(where));
        QVERIFY2(QFile::exists(out) == (code == 0), qPrintable(where));
        if (code == 0)
            QVERIFY2(ReadAc3File(out).error.isEmpty(), qPrintable(where));
        const QStringList left = Leftovers(dir_->path());
        QVERIFY2(left.isEmpty() || left == QStringList{"short.ac3"}, qPrintable(left.join(' ')));
    }
}

void TestEncoderFiles::outputIsPublished_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("noLinks");      // a file system without hard links or RENAME_NOREPLACE

    QTest::newRow("name of 255 bytes") << QString(251, 'a') + ".ac3" << false;
    QTest::newRow("name of 243 bytes") << QString(239, 'a') + ".ac3" << false;
    QTest::newRow("Cyrillic name of 254 bytes") << QString(125, QChar(0x0436)) + ".ac3" << false;
    QTest::newRow("no hard links, no RENAME_NOREPLACE") << "out.ac3" << true;
    QTest::newRow("no hard links, name of 255 bytes") << QString(251, 'b') + ".ac3" << true;
}

void TestEncoderFiles::outputIsPublished()
{
    QFETCH(QString, name);
    QFETCH(bool, noLinks);
    QVERIFY(WriteWav(path("in.wav"), WavPlan{}));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (noLinks) {
        const QString preload = QCoreApplication::applicationDirPath() + "/libzarvo_nolinks.so";
        QVERIFY2(QFile::exists(preload), qPrintable(preload));
        environment.insert("LD_PRELOAD", preload);
    }
    const EncoderRun run = RunEncoder(WindowDefaults() + QStringList{path("in.wav"), path(name)}, 60000, environment);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY(ReadAc3File(path(name)).error.isEmpty());
    QCOMPARE(Leftovers(dir_->path()), QStringList{name});
}

// The filter library is opened only when a filter is asked for: when it cannot be loaded the
// file fails with the reason and leaves nothing, and a run without filters does not notice.
void TestEncoderFiles::filtersWithoutTheirLibraryFailTheFile()
{
    QVERIFY(WriteWav(path("in.wav"), WavPlan{}));
    const QString libraries = dir_->filePath("lib");
    QVERIFY(QDir().mkpath(libraries));
    QFile broken(libraries + "/libavfilter.so." + QString::number(LIBAVFILTER_VERSION_MAJOR));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_LIBRARY_PATH", libraries);

    const EncoderRun filtered =
        RunEncoder(WindowDefaults() + QStringList{"-bwfilter", "1", path("in.wav"), path("filtered.ac3")}, 60000,
                   environment);
    QCOMPARE(filtered.exitCode, 4);
    const QStringList errors = filtered.lines("error: ");
    QVERIFY2(errors.size() == 1 && errors[0].contains("cannot load libavfilter"), filtered.err.constData());
    QVERIFY(!QFile::exists(path("filtered.ac3")));

    const EncoderRun plain = RunEncoder(WindowDefaults() + QStringList{path("in.wav"), path("plain.ac3")}, 60000,
                                        environment);
    QVERIFY2(plain.exitCode == 0, plain.err.constData());
    QVERIFY(ReadAc3File(path("plain.ac3")).error.isEmpty());
    QCOMPARE(Leftovers(dir_->path()), QStringList{"plain.ac3"});
}

void TestEncoderFiles::lowestBitRateIsNamed_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("lowest");          // kbit/s

    const int counts[8] = {2, 1, 2, 3, 3, 4, 4, 5};
    const int lowest[8][2] = {{32, 32}, {32, 32}, {32, 32}, {32, 32}, {32, 32}, {40, 40}, {40, 40}, {48, 48}};
    for (int acmod = 0; acmod < 8; ++acmod)
        for (int lfe = 0; lfe < 2; ++lfe)
            QTest::addRow("-acmod %d -lfe %d", acmod, lfe)
                << QStringList{"-acmod", QString::number(acmod), "-lfe", QString::number(lfe)}
                << counts[acmod] + lfe << lowest[acmod][lfe];
    // Full bandwidth, gain words and both extra headers take room of their own.
    QTest::newRow("3/0, -w 60 -dynrng 4") << QStringList{"-acmod", "3", "-w", "60", "-dynrng", "4"} << 3 << 80;
    QTest::newRow("3/2 with LFE, -w 60 -s 1 -dynrng 0 -xbsi1 1 -xbsi2 1")
        << QStringList{"-acmod", "7", "-lfe", "1", "-w", "60", "-s", "1", "-dynrng", "0", "-xbsi1", "1",
                       "-xbsi2", "1"} << 6 << 112;
}

// A rate below the lowest is refused before anything is written; the lowest
// itself encodes the densest material (noise that stops and starts) to the end.
void TestEncoderFiles::lowestBitRateIsNamed()
{
    QFETCH(QStringList, switches);
    QFETCH(int, channels);
    QFETCH(int, lowest);
    WavPlan plan;
    plan.channels = channels;
    plan.samples = 48000;
    std::uint32_t seed = 7;
    plan.signal = [&seed](int, std::int64_t i) {
        seed = seed * 1664525u + 1013904223u;
        return (i / 1000) % 3 == 2 ? 0.0 : double(std::int32_t(seed)) / 2147483648.0 * 0.95;
    };
    QVERIFY(WriteWav(path("in.wav"), plan));
    const int rates[] = {32, 40, 48, 56, 64, 80, 96, 112};
    const int* at = std::find(std::begin(rates), std::end(rates), lowest);
    if (at != std::begin(rates)) {
        const QString below = QString::number(at[-1]);
        const EncoderRun refused = RunEncoder(switches + QStringList{"-b", below, path("in.wav"), path("o.ac3")});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QString("error: -b %1 is too low for").arg(below).toUtf8()), refused.err);
        QVERIFY2(refused.err.contains(QString("the lowest bit rate it can use is %1 kbit/s").arg(lowest).toUtf8()),
                 refused.err);
        QVERIFY2(Leftovers(dir_->path()).isEmpty(), qPrintable(Leftovers(dir_->path()).join(' ')));
    }
    const EncoderRun run = RunEncoder(switches + QStringList{"-b", QString::number(lowest), "-threads", "1",
                                                             path("in.wav"), path("o.ac3")});
    QVERIFY2(run.exitCode == 0, run.out + run.err);
    QVERIFY(ReadAc3File(path("o.ac3")).error.isEmpty());
}

void TestEncoderFiles::helpListsExitCodes()
{
    const EncoderRun run = RunEncoder({"-h"});
    QCOMPARE(run.exitCode, 0);
    for (const char* text : {"usage:", "-readtoeof", "-threads", "-xbsi2", "Exit codes", "0 done", "143",
                             "11.025 kHz family", "2/0\n                have no downmix", "(not with -b)",
                             "-b and -q together are refused", "4 encoder failure or an\ninput that ended early",
                             "switches come first"})
        QVERIFY2(run.out.contains(text), text);
}

// "-h" where a path stands is a file name, not a request for help.
void TestEncoderFiles::pathNamedLikeHelpIsEncoded()
{
    QVERIFY(WriteWav(path("-h"), WavPlan{}));
    const QString here = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_->path()));
    const EncoderRun run = RunEncoder(WindowDefaults() + QStringList{"-h", "-h.ac3"});
    QDir::setCurrent(here);
    QVERIFY2(run.exitCode == 0, run.out + run.err);
    QVERIFY(!run.out.contains("usage:"));
    QVERIFY(ReadAc3File(path("-h.ac3")).error.isEmpty());
}

QTEST_GUILESS_MAIN(TestEncoderFiles)
#include "tst_encoder_files.moc"
