// zarvo.exe on inputs that are not WAV: files made by ffmpeg from the test's own
// WAVs, encoded, decoded with CRC checks and compared with the source's own decode;
// the stream choice; and damaged or unreadable files.

#include "encoderrun.h"
#include "wavmaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <unistd.h>

namespace {

constexpr int kRate = 48000;
constexpr int kDelay = 256; // the encoder's output lags its input by this much

// FFmpeg channel masks as a WAV writes them.
constexpr std::uint32_t kMask51Side = 0x60F;
constexpr std::uint32_t kMask71 = 0x63F;

// A tone of its own per channel, so that a channel in the wrong place shows;
// the LFE (the fourth channel of 5.1 and 7.1) low enough to be kept.
WavPlan Tones(int channels, int bits, std::optional<std::uint32_t> mask, double seconds = 1.0)
{
    WavPlan plan;
    plan.channels = channels;
    plan.bits = bits;
    plan.mask = mask;
    plan.samples = std::int64_t(seconds * kRate);
    plan.signal = [channels](int ch, std::int64_t i) {
        const double hz = channels >= 6 && ch == 3 ? 60.0 : 300.0 + 170.0 * ch;
        return 0.3 * std::sin(2 * std::numbers::pi * hz * double(i) / kRate);
    };
    return plan;
}

// Stereo noise: it compresses little, so a FLAC of it is large.
WavPlan Noise(double seconds)
{
    WavPlan plan = Tones(2, 16, std::nullopt, seconds);
    auto seed = std::make_shared<std::uint32_t>(3);
    plan.signal = [seed](int, std::int64_t) {
        *seed = *seed * 1664525u + 1013904223u;
        return double(std::int32_t(*seed)) / 2147483648.0 * 0.5;
    };
    return plan;
}

using Planar = std::vector<std::vector<float>>;

// The first audio stream of a file as ffmpeg decodes it, channels as the file has them.
Planar DecodeWithFfmpeg(const QString& path, int channels, QString* error)
{
    const Tool tool = RunTool("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-map", "0:a:0", "-f", "f32le",
                                         "-c:a", "pcm_f32le", "pipe:1"});
    if (tool.exitCode != 0) {
        *error = "ffmpeg cannot decode " + path + ": " + QString::fromUtf8(tool.err);
        return {};
    }
    Planar planar{std::size_t(channels)};
    const std::size_t frames = std::size_t(tool.out.size()) / sizeof(float) / std::size_t(channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch) {
            float v;
            std::memcpy(&v, tool.out.constData() + (i * std::size_t(channels) + std::size_t(ch)) * sizeof v, sizeof v);
            planar[std::size_t(ch)].push_back(v);
        }
    return planar;
}

// SNR in dB of `decoded` (shifted by the encoder's delay) against `source`, over
// the given channels (all when empty).
double Snr(const Planar& source, const Planar& decoded, std::vector<int> channels = {})
{
    if (channels.empty())
        for (int ch = 0; ch < int(source.size()); ++ch)
            channels.push_back(ch);
    double signal = 0, noise = 0;
    for (int ch : channels) {
        const auto& s = source[std::size_t(ch)];
        const auto& d = decoded[std::size_t(ch)];
        for (std::size_t i = 0; i < s.size() && i + kDelay < d.size(); ++i) {
            signal += double(s[i]) * s[i];
            const double e = double(d[i + kDelay]) - s[i];
            noise += e * e;
        }
    }
    return noise > 0 ? 10 * std::log10(signal / noise) : 200.0;
}

// ffmpeg's own decoder with CRC and bitstream checks: silent for a good stream.
QString CrcProblems(const QString& ac3)
{
    const Tool tool = RunTool("ffmpeg", {"-nostdin", "-v", "error", "-err_detect", "crccheck+bitstream", "-i", ac3,
                                         "-f", "null", "-"});
    if (tool.exitCode != 0 || !tool.err.isEmpty())
        return QString::fromUtf8(tool.err) + " (exit " + QString::number(tool.exitCode) + ")";
    return {};
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestEncoderInputs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void formatsAreEncoded_data();
    void formatsAreEncoded();
    void streamIsChosen_data();
    void streamIsChosen();
    void threadsGiveTheSameBytes_data();
    void threadsGiveTheSameBytes();
    void badInputsFailCleanly_data();
    void badInputsFailCleanly();
    void inputCutWhileDecodedFailsTheRun_data();
    void inputCutWhileDecodedFailsTheRun();
    void outputProblemsComeFirst_data();
    void outputProblemsComeFirst();
    void messagesSpeakOfTheFile_data();
    void messagesSpeakOfTheFile();
    void ratesNoAudioHasAreRefused_data();
    void ratesNoAudioHasAreRefused();

private:
    QString make(const QString& name, const QString& source, const QStringList& ffmpegArgs, bool withVideo);
    QTemporaryDir dir_;
    QTemporaryDir temp_; // the encoder's TMPDIR: must stay empty
    QString path(const QString& name) const { return dir_.filePath(name); }
    EncoderRun encode(const QStringList& args);
};

void TestEncoderInputs::initTestCase()
{
    QVERIFY2(RunTool("ffmpeg", {"-version"}).exitCode == 0, "ffmpeg is needed to make the inputs");
    QVERIFY(WriteWav(path("stereo16.wav"), Tones(2, 16, std::nullopt)));
    QVERIFY(WriteWav(path("stereo24.wav"), Tones(2, 24, std::nullopt)));
    QVERIFY(WriteWav(path("surround.wav"), Tones(6, 16, kMask51Side)));
    QVERIFY(WriteWav(path("seven.wav"), Tones(8, 16, kMask71)));
}

// An input made by ffmpeg from one of the WAVs, with a short video stream first when asked.
QString TestEncoderInputs::make(const QString& name, const QString& source, const QStringList& ffmpegArgs,
                                bool withVideo)
{
    QStringList args{"-nostdin", "-v", "error", "-y"};
    if (withVideo)
        args << "-f" << "lavfi" << "-i" << "color=s=64x48:r=10:d=1";
    args << "-i" << path(source + ".wav");
    if (withVideo)
        args << "-map" << "0:v" << "-map" << "1:a" << "-c:v" << "mpeg4";
    args << ffmpegArgs << "-strict" << "-2" << path(name);
    const Tool tool = RunTool("ffmpeg", args);
    return tool.exitCode == 0 ? QString() : "ffmpeg cannot make " + name + ": " + QString::fromUtf8(tool.err);
}

EncoderRun TestEncoderInputs::encode(const QStringList& args)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", temp_.path());
    return RunEncoder(args, 120000, environment);
}

void TestEncoderInputs::formatsAreEncoded_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("source");            // which of the WAVs it was made from
    QTest::addColumn<QStringList>("ffmpegArgs");
    QTest::addColumn<bool>("withVideo");
    QTest::addColumn<bool>("lossless");             // then the output equals the WAV's byte for byte
    QTest::addColumn<bool>("perChannel");           // every channel checked in its place
    QTest::addColumn<QString>("warning");

    const bool video = true;
    auto row = [](const char* name, QString file, QString source, QStringList args, bool withVideo, bool lossless,
                  bool perChannel = false, QString warning = {}) {
        QTest::newRow(name) << file << source << args << withVideo << lossless << perChannel << warning;
    };
    row("FLAC 16-bit", "a16.flac", "stereo16", {"-c:a", "flac"}, false, true);
    row("FLAC 24-bit", "a24.flac", "stereo24", {"-c:a", "flac"}, false, true);
    row("FLAC 5.1", "s.flac", "surround", {"-c:a", "flac"}, false, true, true);
    row("AIFF", "a.aiff", "stereo16", {"-c:a", "pcm_s16be"}, false, true);
    row("AIFF-C", "c.aiff", "stereo16", {"-c:a", "pcm_f32be"}, false, false);
    row("W64", "a.w64", "stereo16", {"-c:a", "pcm_s16le"}, false, true);
    row("CAF", "a.caf", "surround", {"-c:a", "pcm_s16le"}, false, true, true);
    row("WavPack", "a.wv", "stereo24", {"-c:a", "wavpack"}, false, true);
    row("ALAC in MP4", "alac.m4a", "stereo16", {"-c:a", "alac"}, false, true);
    row("MP3", "a.mp3", "stereo16", {"-c:a", "libmp3lame", "-b:a", "256k"}, false, false);
    row("AAC", "a.m4a", "stereo16", {"-c:a", "aac", "-b:a", "256k"}, false, false);
    row("Opus", "a.opus", "stereo16", {"-c:a", "libopus", "-b:a", "256k"}, false, false);
    row("Vorbis", "a.ogg", "stereo16", {"-c:a", "libvorbis", "-q:a", "8"}, false, false);
    row("DTS in MKV", "dts.mkv", "surround", {"-c:a", "dca", "-b:a", "1509k"}, video, false, true);
    row("E-AC-3 in MKV", "eac3.mkv", "surround", {"-c:a", "eac3", "-b:a", "640k"}, video, false, true,
        "already E-AC-3, a lossy format");
    row("TrueHD 5.1 in MKV", "thd.mkv", "surround", {"-c:a", "truehd"}, video, true, true);
    row("AAC in MKV", "aac.mkv", "stereo16", {"-c:a", "aac", "-b:a", "256k"}, video, false);
    row("FLAC in MKV", "flac.mkv", "surround", {"-c:a", "flac"}, video, true, true);
    row("PCM in MKV", "pcm.mkv", "stereo24", {"-c:a", "pcm_s24le"}, video, true);
    row("FLAC 7.1 in MKV", "seven.mkv", "seven", {"-c:a", "flac"}, video, true, false,
        "remixing 7.1 to 3/2 with LFE");
    row("AAC in MP4", "aac.mp4", "surround", {"-c:a", "aac", "-b:a", "512k"}, video, false, true);
    row("E-AC-3 in MP4", "eac3.mp4", "stereo16", {"-c:a", "eac3"}, video, false, false,
        "already E-AC-3, a lossy format");
    row("AAC in MPEG-TS", "aac.ts", "stereo16", {"-c:a", "aac", "-b:a", "256k"}, video, false);
    row("DTS in MPEG-TS", "dts.ts", "surround", {"-c:a", "dca", "-b:a", "1509k"}, video, false, true);
    row("PCM in MPEG-TS (M2TS)", "pcm.m2ts", "stereo16", {"-c:a", "pcm_bluray"}, video, true);
}

void TestEncoderInputs::formatsAreEncoded()
{
    QFETCH(QString, file);
    QFETCH(QString, source);
    QFETCH(QStringList, ffmpegArgs);
    QFETCH(bool, withVideo);
    QFETCH(bool, lossless);
    QFETCH(bool, perChannel);
    QFETCH(QString, warning);

    const QString made = make(file, source, ffmpegArgs, withVideo);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    const QString out = path(file + ".ac3");
    const EncoderRun run = encode({"-b", "448", path(file), out});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(run.lines("progress:").last(), QStringLiteral("progress: 100%"));
    const QStringList warnings = run.lines("warning:");
    if (warning.isEmpty())
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    else
        QVERIFY2(warnings.size() == 1 && warnings[0].contains(warning), qPrintable(warnings.join('\n')));
    const QString crc = CrcProblems(out);
    QVERIFY2(crc.isEmpty(), qPrintable(crc));

    // The same audio given as WAV: its output and its SNR against the WAV.
    const QString wavOut = path(source + ".wav.ac3");
    if (!QFile::exists(wavOut))
        QCOMPARE(encode({"-b", "448", path(source + ".wav"), wavOut}).exitCode, 0);
    if (lossless)
        QVERIFY2(ReadAll(out) == ReadAll(wavOut), "a lossless input must encode as its WAV does");

    const DecodedAudio ours = DecodeAc3(out, 0.0);
    const DecodedAudio wavs = DecodeAc3(wavOut, 0.0);
    QVERIFY2(ours.error.isEmpty(), qPrintable(ours.error));
    QString error;
    const int channels = int(wavs.channels.size());
    if (source == "seven") {
        // 7.1 is remixed to 5.1: compared with the remix of the same WAV.
        QCOMPARE(int(ours.channels.size()), channels);
        qInfo("%-20s remixed 7.1, identical to the WAV's output", QTest::currentDataTag());
        return;
    }
    const Planar sourceDecode = DecodeWithFfmpeg(path(file), channels, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const Planar wavSource = DecodeWithFfmpeg(path(source + ".wav"), channels, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const double snr = Snr(sourceDecode, ours.channels);
    const double wavSnr = Snr(wavSource, wavs.channels);
    qInfo("%-20s SNR %.2f dB against its own decode, WAV %.2f dB", QTest::currentDataTag(), snr, wavSnr);
    if (lossless)
        QVERIFY2(std::abs(snr - wavSnr) <= 0.1, qPrintable(QString("SNR %1 dB, as WAV %2 dB").arg(snr).arg(wavSnr)));
    else // a shift of a few samples, or a lost channel, would bring it far below
        QVERIFY2(snr >= 40.0, qPrintable(QString("SNR %1 dB, as WAV %2 dB").arg(snr).arg(wavSnr)));
    if (perChannel)
        for (int ch = 0; ch < channels; ++ch) {
            const double own = Snr(sourceDecode, ours.channels, {ch});
            QVERIFY2(own >= 20.0, qPrintable(QString("channel %1: SNR %2 dB in its place").arg(ch).arg(own)));
        }
}

void TestEncoderInputs::streamIsChosen_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("channels");      // of the output
    QTest::addColumn<QString>("message");   // in the warning or error line

    QTest::newRow("best stream, the other named") << QStringList{} << 0 << 6 << "also holds stream 2 (flac, stereo";
    QTest::newRow("-track chooses the stereo one") << QStringList{"-track", "2"} << 0 << 2 << "";
    QTest::newRow("-track of the video") << QStringList{"-track", "0"} << 2 << 0
                                         << "-track 0 is stream 0 (video, mpeg4); its audio: stream 1";
    QTest::newRow("-track past the last stream") << QStringList{"-track", "7"} << 2 << 0 << "is no stream of the file";
}

void TestEncoderInputs::streamIsChosen()
{
    QFETCH(QStringList, switches);
    QFETCH(int, exitCode);
    QFETCH(int, channels);
    QFETCH(QString, message);

    const QString film = path("two.mkv");
    if (!QFile::exists(film)) {
        const Tool tool = RunTool("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=s=64x48:r=10:d=1",
                                             "-i", path("surround.wav"), "-i", path("stereo16.wav"), "-map", "0:v",
                                             "-map", "1:a", "-map", "2:a", "-c:v", "mpeg4", "-c:a", "flac", film});
        QVERIFY2(tool.exitCode == 0, tool.err.constData());
    }
    const QString out = path(QString("two-%1.ac3").arg(QTest::currentDataTag()));
    const EncoderRun run = encode(switches + QStringList{film, out});
    QCOMPARE(run.exitCode, exitCode);
    const QStringList lines = run.lines(exitCode == 0 ? "warning:" : "error:");
    if (message.isEmpty())
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));
    else
        QVERIFY2(lines.size() == 1 && lines[0].contains(message), qPrintable(lines.join('\n')));
    if (exitCode == 0)
        QCOMPARE(int(DecodeAc3(out).channels.size()), channels);
    else
        QVERIFY(!QFile::exists(out));
}

void TestEncoderInputs::threadsGiveTheSameBytes_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QStringList>("ffmpegArgs");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<bool>("lossless");    // then every output equals the WAV's
    QTest::addColumn<bool>("parallel");    // more than one thread encodes

    const QStringList flac{"-c:a", "flac"};
    QTest::newRow("FLAC 5.1, many segments") << 6 << 48000 << 45.0 << flac << QStringList{"-b", "448"} << true << true;
    QTest::newRow("E-AC-3 5.1, many segments")
        << 6 << 48000 << 45.0 << QStringList{"-c:a", "eac3", "-b:a", "640k"} << QStringList{"-b", "448"} << false
        << true;
    QTest::newRow("FLAC stereo 44.1 kHz") << 2 << 44100 << 30.0 << flac << QStringList{"-b", "192"} << true << true;
    QTest::newRow("FLAC 5.1, frames of varying size")
        << 6 << 48000 << 30.0 << flac << QStringList{"-q", "300"} << true << true;
    QTest::newRow("FLAC stereo, gain words (long priming)")
        << 2 << 48000 << 40.0 << flac << QStringList{"-dynrng", "1", "-b", "192"} << true << true;
    QTest::newRow("FLAC stereo, fast search and variable bandwidth")
        << 2 << 48000 << 20.0 << flac << QStringList{"-b", "96", "-w", "-2", "-fba", "1"} << true << true;
    QTest::newRow("FLAC 22.05 kHz, resampled on one thread")
        << 2 << 22050 << 20.0 << flac << QStringList{"-b", "192"} << true << false;
}

// A decoded input streams through a bounded window into segments encoded side
// by side: every thread count gives the bytes of one thread, and a lossless
// input those of its WAV. Nothing is kept in TMPDIR, which may not even exist.
void TestEncoderInputs::threadsGiveTheSameBytes()
{
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(double, seconds);
    QFETCH(QStringList, ffmpegArgs);
    QFETCH(QStringList, switches);
    QFETCH(bool, lossless);
    QFETCH(bool, parallel);

    WavPlan plan;
    plan.channels = channels;
    plan.sampleRate = rate;
    plan.samples = std::int64_t(seconds * rate) + 777;
    // A sweep with noise-like detail, so that neighbouring frames differ.
    plan.signal = [rate](int ch, std::int64_t i) {
        const double t = double(i) / rate;
        return 0.4 * std::sin(2 * std::numbers::pi * (200.0 + 50.0 * ch) * t * (1.0 + t / 8)) +
               0.1 * std::sin(double((i * 7919 + ch * 104729) % 65536));
    };
    if (channels == 6)
        plan.mask = kMask51Side;
    const QString tag = "threads-" + QString(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
    QVERIFY(WriteWav(path(tag + ".wav"), plan));
    const QString input = tag + (ffmpegArgs.contains("eac3") ? ".mkv" : ".flac");
    const QString made = make(input, tag, ffmpegArgs, false);
    QVERIFY2(made.isEmpty(), qPrintable(made));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", path("no such folder"));
    QByteArray wavBytes;
    if (lossless) {
        const EncoderRun wav = RunEncoder(switches + QStringList{path(tag + ".wav"), path(tag + ".wav.ac3")}, 120000,
                                          environment);
        QVERIFY2(wav.exitCode == 0, wav.err.constData());
        wavBytes = ReadAll(path(tag + ".wav.ac3"));
    }
    QByteArray first;
    for (const int threads : {1, 2, 3, 8}) {
        const QString out = path(tag + "-" + QString::number(threads) + ".ac3");
        const EncoderRun run = RunEncoder(switches + QStringList{"-threads", QString::number(threads), path(input), out},
                                          120000, environment);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        // Segments that disagree are thrown away and the input encoded again on one
        // thread: the bytes would still match, so make sure the parallel encode stood.
        const QStringList done = run.lines("done: ");
        QVERIFY2(done.size() == 1, run.out.constData());
        QVERIFY2(done[0].contains(threads > 1 && parallel ? " threads" : " on 1 thread"), qPrintable(done[0]));
        // Every percentage once, in order, over the decoding and the encoding alike.
        const QStringList progress = run.lines("progress: ");
        QCOMPARE(progress.size(), 101);
        for (int i = 0; i < progress.size(); ++i)
            QCOMPARE(progress[i], QString("progress: %1%").arg(i));
        const QByteArray bytes = ReadAll(out);
        if (threads == 1) {
            first = bytes;
            QVERIFY2(!lossless || bytes == wavBytes, "a lossless input must encode as its WAV does");
            const QString crc = CrcProblems(out);
            QVERIFY2(crc.isEmpty(), qPrintable(crc));
            continue;
        }
        QCOMPARE(bytes.size(), first.size());
        qsizetype at = 0;
        while (at < bytes.size() && bytes[at] == first[at])
            ++at;
        QVERIFY2(at == bytes.size(),
                 qPrintable(QStringLiteral("-threads %1 differs from -threads 1 at byte %2").arg(threads).arg(at)));
    }
}

void TestEncoderInputs::badInputsFailCleanly_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");   // in the error line, or the warning when the exit is 0

    QTest::newRow("truncated MKV") << "cut.mkv" << 0 << "the audio ends after";
    QTest::newRow("FLAC with a damaged frame") << "damaged.flac" << 0 << "damaged frame";
    // A frame whose CRC is off by one bit decodes without a fault: only the check tells.
    QTest::newRow("FLAC with a frame's CRC flipped") << "flipped.flac" << 0 << "1 damaged frame";
    QTest::newRow("text named .flac") << "text.flac" << 2 << "cannot read the input as audio";
    QTest::newRow("MKV with only video") << "video.mkv" << 2 << "no audio stream, only stream 0 (video, mpeg4)";
    QTest::newRow("empty .mka") << "empty.mka" << 2 << "the file is empty";
    // Its image decoder would print lines of its own before ours: no such decoder may open.
    QTest::newRow("damaged JPEG XL named .mkv") << "image.mkv" << 2 << "no audio stream, only stream 0 (video, jpegxl)";
}

void TestEncoderInputs::badInputsFailCleanly()
{
    QFETCH(QString, file);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QTemporaryDir bad;
    const QString in = bad.filePath(file);
    if (file == "cut.mkv" || file == "damaged.flac" || file == "flipped.flac") {
        // Cut at two thirds, a run of bytes in the middle of the audio overwritten, or one bit flipped.
        QVERIFY(WriteWav(path("long5.wav"), Tones(2, 16, std::nullopt, 5.0)));
        const QString made = make(file, "long5", {"-c:a", "flac"}, file.endsWith(".mkv"));
        QVERIFY2(made.isEmpty(), qPrintable(made));
        QByteArray bytes = ReadAll(path(file));
        if (file == "cut.mkv")
            bytes.truncate(bytes.size() * 2 / 3);
        else if (file == "flipped.flac") {
            // The last byte before a frame's sync code ends the frame before it: its CRC.
            const qsizetype sync = bytes.indexOf(QByteArray("\xFF\xF8", 2), bytes.size() / 2);
            QVERIFY(sync > 0);
            bytes[sync - 1] = char(bytes[sync - 1] ^ 0x10);
        }
        else
            bytes.replace(bytes.size() / 2, 16, QByteArray(16, '\xA5'));
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    } else if (file == "image.mkv") {
        const QString image = bad.filePath("x.jxl");
        const Tool tool = RunTool("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=s=64x48:d=0.1",
                                             "-frames:v", "1", "-c:v", "libjxl", image});
        if (tool.exitCode != 0)
            QSKIP("ffmpeg has no JPEG XL encoder here");
        QByteArray bytes = ReadAll(image);
        QFile::remove(image);
        for (qsizetype i = 20; i < bytes.size(); i += 7)
            bytes[i] = char(bytes[i] ^ 0x55);
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    } else if (file == "video.mkv") {
        const Tool tool = RunTool("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                             "color=s=64x48:r=10:d=1", "-c:v", "mpeg4", in});
        QVERIFY2(tool.exitCode == 0, tool.err.constData());
    } else {
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (file == "text.flac")
            f.write("These are notes about a concert, not a recording of it.\n");
    }
    const QString out = bad.filePath("out.ac3");
    const EncoderRun run = encode({in, out});
    QCOMPARE(run.exitCode, exitCode);
    const QStringList lines = run.lines(exitCode == 0 ? "warning:" : "error:");
    QVERIFY2(lines.size() == 1 && lines[0].contains(message), qPrintable(lines.join('\n') + run.err));
    // Only our own lines: nothing FFmpeg's libraries print of their own.
    for (const QByteArray& line : run.err.split('\n'))
        QVERIFY2(line.isEmpty() || line.startsWith("error: ") || line.startsWith("warning: "), run.err.constData());
    QCOMPARE(QFile::exists(out), exitCode == 0);
    QDir folder(bad.path());
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), exitCode == 0 ? 2 : 1);
    QVERIFY2(QDir(temp_.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             "the decoded samples' temporary file was left behind");
}

void TestEncoderInputs::inputCutWhileDecodedFailsTheRun_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("withVideo");

    QTest::newRow("FLAC") << "cut.flac" << false;
    QTest::newRow("FLAC in a film (MKV)") << "cut.mkv" << true;
}

// Another program truncates the input to half while it is decoded: as for a WAV, exit 4 and
// nothing published, though the decoder met an ordinary end of stream.
void TestEncoderInputs::inputCutWhileDecodedFailsTheRun()
{
    QFETCH(QString, file);
    QFETCH(bool, withVideo);
    if (!QFile::exists(path("noise.wav")))
        QVERIFY(WriteWav(path("noise.wav"), Noise(20.0)));
    const QString made = make(file, "noise", {"-c:a", "flac"}, withVideo);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    QTemporaryDir folder;
    const QString in = folder.filePath(file), out = folder.filePath("out.ac3");
    QVERIFY(QFile::copy(path(file), in));
    const qint64 size = QFileInfo(in).size();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", temp_.path());
    environment.insert("LD_PRELOAD", QCoreApplication::applicationDirPath() + "/libzarvo_input.so");
    environment.insert("ZARVO_INPUT_PATH", QFileInfo(in).canonicalFilePath());
    environment.insert("ZARVO_HOLD_UNTIL", dir_.filePath("go"));
    environment.insert("ZARVO_HELD_MARK", dir_.filePath("held"));
    QFile::remove(dir_.filePath("go"));
    QFile::remove(dir_.filePath("held"));
    QProcess encoder;
    encoder.setProcessEnvironment(environment);
    encoder.start(EncoderPath(), {in, out});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir_.filePath("held")), 20000);
    QVERIFY(QFile::resize(in, size / 2));
    QFile go(dir_.filePath("go"));
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    QVERIFY(encoder.waitForFinished(60000));
    const QByteArray err = encoder.readAllStandardError();
    QCOMPARE(encoder.exitCode(), 4);
    const QString expected = QString("error: %1: the input ended early: it was cut from %2 to %3 bytes while it was read")
                                 .arg(in).arg(size).arg(size / 2);
    QVERIFY2(err.contains(expected.toUtf8()), err.constData());
    QVERIFY(!QFile::exists(out));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{file});
    QVERIFY(QDir(temp_.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void TestEncoderInputs::outputProblemsComeFirst_data()
{
    QTest::addColumn<QString>("output");     // in a fresh folder; "ro/" a folder without write permission
    QTest::addColumn<QString>("message");    // OUT stands for the output's path

    QTest::newRow("missing output folder") << "nowhere/o.ac3" << "OUT: the output folder";
    QTest::newRow("existing output") << "taken.ac3" << "OUT: the output file already exists";
    QTest::newRow("folder as the output") << "folder.ac3" << "OUT: is a folder, not an output file name";
    QTest::newRow("read-only folder") << "ro/o.ac3" << "OUT: cannot write in the output folder";
}

// A problem with the output is found before the input is decoded: little of it is read.
void TestEncoderInputs::outputProblemsComeFirst()
{
    QFETCH(QString, output);
    QFETCH(QString, message);
    if (output.startsWith("ro/") && geteuid() == 0)
        QSKIP("permissions do not hold for root");
    if (!QFile::exists(path("noise.flac"))) {
        if (!QFile::exists(path("noise.wav")))
            QVERIFY(WriteWav(path("noise.wav"), Noise(20.0)));
        const QString made = make("noise.flac", "noise", {"-c:a", "flac"}, false);
        QVERIFY2(made.isEmpty(), qPrintable(made));
    }
    QTemporaryDir folder;
    const QString out = folder.filePath(output);
    if (output == "taken.ac3") {
        QFile taken(out);
        QVERIFY(taken.open(QIODevice::WriteOnly) && taken.write("mine") == 4);
    } else if (output == "folder.ac3") {
        QVERIFY(QDir().mkdir(out));
    } else if (output.startsWith("ro/")) {
        QVERIFY(QDir().mkdir(folder.filePath("ro")));
        QVERIFY(QFile::setPermissions(folder.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner));
    }
    const QString in = QFileInfo(path("noise.flac")).canonicalFilePath();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", temp_.path());
    environment.insert("LD_PRELOAD", QCoreApplication::applicationDirPath() + "/libzarvo_input.so");
    environment.insert("ZARVO_INPUT_PATH", in);
    environment.insert("ZARVO_READ_LOG", folder.filePath("read.log"));
    const EncoderRun run = RunEncoder({in, out}, 60000, environment);
    QCOMPARE(run.exitCode, 3);
    const QStringList errors = run.lines("error:");
    QVERIFY2(errors.size() == 1 && errors[0].contains(QString(message).replace("OUT", out)), run.err.constData());
    const qint64 bytesRead = ReadAll(folder.filePath("read.log")).trimmed().toLongLong();
    const qint64 size = QFileInfo(in).size();
    QVERIFY2(bytesRead > 0 && bytesRead < size / 4,
             qPrintable(QString("%1 of the input's %2 bytes were read").arg(bytesRead).arg(size)));
    if (output == "taken.ac3")
        QCOMPARE(ReadAll(out), QByteArray("mine"));
    QFile::setPermissions(folder.filePath("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestEncoderInputs::messagesSpeakOfTheFile_data()
{
    QTest::addColumn<QString>("file");      // made from the 5.1 WAV by ffmpeg, then cut to `keep` bytes
    QTest::addColumn<QStringList>("ffmpegArgs");
    QTest::addColumn<int>("keep");          // -1: whole; 0: a folder of that name
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("message");   // the error after "IN: "

    QTest::newRow("folder named .flac") << "folder.flac" << QStringList{} << 0 << QStringList{}
                                        << "is a folder, not a file";
    QTest::newRow("-lfe 0 on a 5.1 MP4") << "lfe.mp4" << QStringList{"-af", "aformat=channel_layouts=5.1", "-c:a", "aac"} << -1 << QStringList{"-lfe", "0"}
                                         << "-lfe 0 contradicts the file's channel layout (5.1)";
    QTest::newRow("FLAC cut inside its header") << "head.flac" << QStringList{"-c:a", "flac"} << 300 << QStringList{}
                                                << "cannot read the input as audio: the file ends before its header "
                                                   "does (FFmpeg: End of file)";
    QTest::newRow("MKV cut inside its header") << "head.mkv" << QStringList{"-c:a", "flac"} << 300 << QStringList{}
                                               << "cannot read the input as audio: the file ends before its header "
                                                  "does, or a read failed (FFmpeg: ";
}

// Errors for a file that is not WAV speak of a file, in our own words; FFmpeg's text comes
// only after them, as a detail.
void TestEncoderInputs::messagesSpeakOfTheFile()
{
    QFETCH(QString, file);
    QFETCH(QStringList, ffmpegArgs);
    QFETCH(int, keep);
    QFETCH(QStringList, switches);
    QFETCH(QString, message);
    QTemporaryDir folder;
    const QString in = folder.filePath(file);
    if (keep == 0) {
        QVERIFY(QDir().mkdir(in));
    } else {
        const QString made = make(file, "surround", ffmpegArgs, false);
        QVERIFY2(made.isEmpty(), qPrintable(made));
        QByteArray bytes = ReadAll(path(file));
        if (keep > 0)
            bytes.truncate(keep);
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    const EncoderRun run = encode(switches + QStringList{in, folder.filePath("out.ac3")});
    QCOMPARE(run.exitCode, switches.isEmpty() ? 2 : 1);
    const QStringList errors = run.lines("error:");
    QVERIFY2(errors.size() == 1 && errors[0].startsWith("error: " + in + ": " + message), run.err.constData());
    QVERIFY2(!errors[0].contains("WAV"), qPrintable(errors[0]));
    QVERIFY(!QFile::exists(folder.filePath("out.ac3")));
}

void TestEncoderInputs::ratesNoAudioHasAreRefused_data()
{
    QTest::addColumn<QString>("kind");       // "w64" or "caf": where the header keeps its rate
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("W64 at 738245504 Hz") << "w64" << 738245504.0 << 2;
    QTest::newRow("CAF at 2 GHz") << "caf" << 2e9 << 2;
    QTest::newRow("CAF at 1 MHz") << "caf" << 1e6 << 2;
    QTest::newRow("CAF at 768001 Hz") << "caf" << 768001.0 << 2;
    QTest::newRow("CAF at 999 Hz") << "caf" << 999.0 << 2;
    QTest::newRow("CAF at 768 kHz") << "caf" << 768000.0 << 0;
    QTest::newRow("CAF at 1 kHz") << "caf" << 1000.0 << 0;
}

// The rates a WAV may not declare, refused in any other file alike before anything is decoded.
void TestEncoderInputs::ratesNoAudioHasAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(double, rate);
    QFETCH(int, exitCode);
    const QString made = make("rate." + kind, "stereo16", {"-c:a", "pcm_s16le"}, false);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    QByteArray bytes = ReadAll(path("rate." + kind));
    if (kind == "w64") {
        // The format chunk's body follows its 16-byte GUID and 8-byte size; the rate is its third field.
        const qsizetype fmt = bytes.indexOf("fmt ");
        QVERIFY(fmt > 0);
        const auto value = std::uint32_t(rate);
        for (int i = 0; i < 4; ++i)
            bytes[fmt + 24 + 4 + i] = char(value >> (8 * i) & 0xFF);
    } else {
        // The description chunk begins with the rate, a big-endian double.
        const qsizetype desc = bytes.indexOf("desc");
        QVERIFY(desc > 0);
        std::uint64_t value;
        std::memcpy(&value, &rate, sizeof value);
        for (int i = 0; i < 8; ++i)
            bytes[desc + 12 + i] = char(value >> (8 * (7 - i)) & 0xFF);
    }
    QTemporaryDir folder;
    const QString in = folder.filePath("in." + kind), out = folder.filePath("out.ac3");
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    const EncoderRun run = encode({in, out});
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0)
        return;
    const QStringList errors = run.lines("error:");
    const QString expected = in + ": the file declares a sample rate of " + QString::number(qint64(rate)) +
                             " Hz, outside the 1 to 768 kHz of audio";
    QVERIFY2(errors == QStringList{"error: " + expected}, run.err.constData());
    QVERIFY2(run.lines("progress:").isEmpty(), "the run began before the rate was refused");
    QVERIFY(!QFile::exists(out));
}

QTEST_GUILESS_MAIN(TestEncoderInputs)
#include "tst_encoder_inputs.moc"
