// The real window drives the real zarvo.exe over three generated WAVs.

#include "ac3reader.h"
#include "app/UMain.h"
#include "app/audiotrackmenu.h"
#include "app/outputchoice.h"
#include "app/inputlistentries.h"
#include "app/targetchoice.h"
#include "app/userdialogs.h"
#include "encoderrun.h"
#include "wavmaker.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Drives the real window through whole encoding runs. Each test generates sound or film files in a
// temporary folder, drops them on a new TMainForm as local URLs, sets the output folder and calls
// btEncodeClick. It then lets the event loop run until a recorded message arrives, or in the
// closing test until a part file appears, and inspects what is left in the output folder. The
// recorder and the test share one list of messages, which has to be declared before the form so
// that it outlives it. The metatype declarations let the two enums travel through the data tables
// of the tests.
Q_DECLARE_METATYPE(TTarget)
Q_DECLARE_METATYPE(TOutputForm)

#include <cmath>
#include <numbers>

namespace {

// Records the window's messages instead of showing them.
class RecordingDialogs : public TUserDialogs {
public:
    // Keeps a reference, not a copy: the test polls its own list while the form owns this object.
    explicit RecordingDialogs(QStringList& messages) : messages_(messages) {}
    // No file dialog is answered with files; the tests bring their inputs in through WMDropFiles.
    std::optional<QStringList> OpenFiles(QWidget*, const QString&) override { return std::nullopt; }
    void Message(QWidget*, QMessageBox::Icon, const QString&, const QString& text) override
    {
        // Both lists grow by one entry per message, so details[i] belongs to messages[i].
        // TakeExtras has to be called for every message, even one without details, to keep them in
        // step.
        messages_ << text;
        details << TakeExtras().details;
    }
    // Every question (stop on close, create the output folder) is answered Yes.
    bool Confirm(QWidget*, const QString&, const QString&) override { return true; }
    QStringList details;

private:
    // Owned by the test; it must live longer than the form that holds this recorder.
    QStringList& messages_;
};

// Runs ffmpeg and reports success by exit code alone. -nostdin keeps it from waiting for keys and
// -y lets it overwrite a file without asking, as either question would hang the test.
bool Ffmpeg(const QStringList& args)
{
    return RunTool("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + args).exitCode == 0;
}

// A film of a picture, a DTS 5.1 main track and an AAC stereo commentary in French.
bool MakeTwoTrackFilm(const QString& path)
{
    // The order of the -map options fixes the stream numbers: 0 is the picture, 1 the DTS track, 2
    // the AAC commentary. The track tests rely on these numbers. In contrast, -c:a:0 and
    // -metadata:s:a:0 count audio streams only, so a:0 is stream 1. ffmpeg's DTS encoder is
    // experimental and is refused without -strict -2.
    return Ffmpeg({"-f", "lavfi", "-i", "color=s=64x48:r=10:d=1",
                   "-f", "lavfi", "-i", "sine=f=440:r=48000:d=1,aformat=channel_layouts=5.1(side)",
                   "-f", "lavfi", "-i", "sine=f=660:r=48000:d=1,aformat=channel_layouts=stereo",
                   "-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4", "-c:a:0", "dca", "-strict", "-2",
                   "-c:a:1", "aac", "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fra", path});
}

// The codec of each stream of a file, as ffprobe lists them ("mpeg4 dts ac3 aac").
QString StreamCodecs(const QString& path)
{
    // csv=p=0 drops the section name, which leaves one bare codec name per line in stream order.
    const Tool probe = RunTool("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", path});
    // An empty string equals none of the expected codec lists, so a failed probe fails the
    // comparison too.
    if (probe.exitCode != 0)
        return {};
    return QString::fromUtf8(probe.out).split('\n', Qt::SkipEmptyParts).join(' ');
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name, which then runs once per row. Every run builds its own
// folders and its own form, so no state passes from one to the next.
class TestEncoderWindow : public QObject {
    Q_OBJECT

private slots:
    void windowEncodesThreeFiles();
    void windowEncodesFlacMkvAndWav();
    void closingDuringABatchLeavesNoPartFile();
    void outputFolderThatDoesNotExist();
    void targetMakesDiscAudio_data();
    void targetMakesDiscAudio();
    void measuringEachFilesLoudness();
    void theChosenAudioTrackIsEncoded_data();
    void theChosenAudioTrackIsEncoded();
    void filmOutputHoldsTheFilmsStreams_data();
    void filmOutputHoldsTheFilmsStreams();
};

// Encodes three WAVs that differ in channels, rate and length in one batch, then checks each
// output against the plan of its input.
void TestEncoderWindow::windowEncodesThreeFiles()
{
    QTemporaryDir in;
    QTemporaryDir out;
    QVERIFY(in.isValid() && out.isValid());
    struct Input {
        QString name;
        int channels;
        int rate;
        std::int64_t samples;
    };
    // The names carry a space, a comma and a dot before the extension, so they must survive the
    // trip to the encoder and back. "surround 5.1.wav" has to become "surround 5.1.ac3", not
    // "surround 5.ac3". The last file is one and a half seconds long: 44100 * 3 / 2 = 66150
    // samples.
    const QList<Input> inputs = {{"stereo.wav", 2, 48000, 48000 * 2},
                                 {"surround 5.1.wav", 6, 48000, 48000},
                                 {"mono, 44.1 kHz.wav", 1, 44100, 44100 * 3 / 2}};
    QList<QUrl> urls;
    for (const Input& input : inputs) {
        WavPlan plan;
        plan.channels = input.channels;
        plan.sampleRate = input.rate;
        plan.samples = input.samples;
        QVERIFY(WriteWav(in.filePath(input.name), plan));
        urls << QUrl::fromLocalFile(in.filePath(input.name));
    }

    QStringList messages;
    TMainForm form(std::make_unique<RecordingDialogs>(messages));
    // The encoder is looked for beside the test program, so zarvo.exe has to be in that folder
    // before the tests run.
    form.setEncoderFolder(QCoreApplication::applicationDirPath() + "/"); // the folder with its separator
    form.FormCreate();
    form.WMDropFiles(urls);
    // A trailing separator is given here, while the closing test and the missing folder test give
    // the path without one; the window has to accept both.
    form.findChild<QLineEdit*>("edOutput")->setText(out.path() + "/");
    form.btEncodeClick();
    // The macro keeps the event loop running while it polls, which a plain sleep would not do. A
    // failed batch that reports itself also ends the wait, and the comparison below then prints
    // its text.
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 60000);
    QCOMPARE(messages, QStringList{"Encoding finished successfully !"});

    for (const Input& input : inputs) {
        const QString name = QString(input.name).replace(".wav", ".ac3");
        const Ac3Stream stream = ReadAc3File(out.filePath(name));
        QVERIFY2(stream.error.isEmpty(), qPrintable(name + ": " + stream.error));
        // The expected count is the input plus 256 samples, rounded up to whole frames of 1536.
        // For the stereo file 96000 + 256 = 96256 samples need 63 frames; the 5.1 file needs 32
        // and the mono file 44. The check also guarantees that front() below has a frame to
        // return.
        QCOMPARE(std::int64_t(stream.frames.size()), (input.samples + 256 + 1535) / 1536);
        QCOMPARE(stream.frames.front().sampleRate, input.rate);
        // acmod does not count the low-frequency channel, so it is added separately: 5 + 1 = 6 for
        // the 5.1 file.
        QCOMPARE(FullBandwidthChannels(stream.frames.front().acmod) + stream.frames.front().lfeon, input.channels);
        // The test picks no bit rate, so this is what the window uses by itself, for mono and 5.1
        // alike.
        QCOMPARE(stream.frames.front().bitRateKbps, 384);
    }
}

// Files that are not WAV in the same batch: each with its hint and its output.
void TestEncoderWindow::windowEncodesFlacMkvAndWav()
{
    QTemporaryDir in;
    QTemporaryDir out;
    QVERIFY(in.isValid() && out.isValid());
    WavPlan surround;
    surround.channels = 6;
    surround.mask = 0x60F; // 5.1 with side surrounds
    QVERIFY(WriteWav(in.filePath("plain.wav"), surround));
    // With s32 samples ffmpeg writes 24-bit FLAC, hence the 24 bits in the first hint below. The
    // film's track is made without that option and stays at 16 bits.
    QVERIFY(Ffmpeg({"-i", in.filePath("plain.wav"), "-c:a", "flac", "-sample_fmt", "s32", in.filePath("music.flac")}));
    QVERIFY(Ffmpeg({"-f", "lavfi", "-i", "color=s=64x48:r=10:d=1", "-i", in.filePath("plain.wav"), "-map", "0:v",
                    "-map", "1:a", "-c:v", "mpeg4", "-c:a", "flac", in.filePath("film.mkv")}));

    QStringList messages;
    TMainForm form(std::make_unique<RecordingDialogs>(messages));
    form.setEncoderFolder(QCoreApplication::applicationDirPath() + "/");
    form.FormCreate();
    form.WMDropFiles({QUrl::fromLocalFile(in.filePath("music.flac")), QUrl::fromLocalFile(in.filePath("film.mkv")),
                      QUrl::fromLocalFile(in.filePath("plain.wav"))});
    QListWidget* list = form.findChild<QListWidget*>("InputList");
    QCOMPARE(list->count(), 3);
    // In the order the files were dropped. The WAV hint is laid out differently from the other two
    // and gives a bit rate: 48000 Hz * 6 channels * 16 bits = 4608 kbps.
    const QStringList hints = {
        "Format: raw FLAC, FLAC (Free Lossless Audio Codec)\r\nChannels: 6 (5.1(side))\r\n"
        "Sampling rate: 48000 Hz\r\nSample size: 24 bits\r\nDuration: 00:00:01",
        "Format: Matroska / WebM, FLAC (Free Lossless Audio Codec)\r\nChannels: 6 (5.1(side))\r\n"
        "Sampling rate: 48000 Hz\r\nSample size: 16 bits\r\nDuration: 00:00:01",
        "Channels: 6\r\nBitrate: 4608 kbps\r\nSampling-Rate: 48000 hz\r\nDuration: 00:00:01"};
    for (int i = 0; i < 3; ++i) {
        form.ShowFileInfo(FileAt(list, i));
        // The list has a single tooltip for all rows, and its text may come after ShowFileInfo
        // returns. So each row is asked for and waited for before the next one.
        QTRY_COMPARE(list->toolTip(), hints[i]);
    }
    form.findChild<QLineEdit*>("edOutput")->setText(out.path() + "/");
    form.btEncodeClick();
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 60000);
    QVERIFY2(messages.first().startsWith("Encoding finished successfully !"), qPrintable(messages.join('\n')));
    for (const char* name : {"music.ac3", "film.ac3", "plain.ac3"}) {
        const Ac3Stream stream = ReadAc3File(out.filePath(name));
        // The inner parentheses are needed: name is a plain char pointer, and only a QString on
        // one side makes + join text.
        QVERIFY2(stream.error.isEmpty(), qPrintable(name + (": " + stream.error)));
        // acmod 7 is three front and two surround channels; together with lfeon it makes 5.1.
        QCOMPARE(stream.frames.front().acmod, 7);
        QVERIFY(stream.frames.front().lfeon);
    }
}

// The encoder writes into a hidden ".part" file until it publishes the output; a window that
// closes during a batch must let it remove that file.
void TestEncoderWindow::closingDuringABatchLeavesNoPartFile()
{
    QTemporaryDir in;
    QTemporaryDir out;
    QVERIFY(in.isValid() && out.isValid());
    // An hour of 5.1, long enough to be caught while it is encoded (a minute takes a tenth
    // of a second), in a FLAC of silence a few hundred KB small.
    QVERIFY(Ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=48000:cl=5.1(side):d=3600", "-c:a", "flac", in.filePath("long.flac")}));

    QStringList messages;
    TMainForm form(std::make_unique<RecordingDialogs>(messages));
    form.setEncoderFolder(QCoreApplication::applicationDirPath() + "/");
    form.show();
    form.WMDropFiles({QUrl::fromLocalFile(in.filePath("long.flac"))});
    form.findChild<QLineEdit*>("edOutput")->setText(out.path());
    form.btEncodeClick();
    // Reads the folder afresh on each call. QDir::Hidden is essential: without it the part file
    // would not be listed, and an empty list after closing would prove nothing.
    const auto leftInOutput = [&] { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden); };
    // Proves that the encoder is at work before the window closes. The size is tested first so
    // that [0] is not reached on an empty list.
    QTRY_VERIFY_WITH_TIMEOUT(leftInOutput().size() == 1 && leftInOutput()[0].endsWith(".part"), 20000);

    form.close();
    // Compared at once, without polling: close() may return only when the part file is gone. The
    // question about stopping is answered Yes by the recorder.
    QCOMPARE(leftInOutput(), QStringList());
    // A batch stopped by closing must not report success or an error.
    QVERIFY(messages.isEmpty());
}

// A folder that does not exist is created when the window asks (answered Yes), then written to.
void TestEncoderWindow::outputFolderThatDoesNotExist()
{
    QTemporaryDir in;
    QVERIFY(in.isValid());
    WavPlan plan;
    QVERIFY(WriteWav(in.filePath("a.wav"), plan));
    QStringList messages;
    TMainForm form(std::make_unique<RecordingDialogs>(messages));
    form.setEncoderFolder(QCoreApplication::applicationDirPath() + "/");
    form.WMDropFiles({QUrl::fromLocalFile(in.filePath("a.wav"))});
    // Two levels are missing, so the parent has to be created as well. Being inside the temporary
    // folder, both are removed with it.
    const QString missing = in.filePath("missing/deeper");
    form.findChild<QLineEdit*>("edOutput")->setText(missing);
    form.btEncodeClick();
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 60000);
    QCOMPARE(messages, QStringList{"Encoding finished successfully !"});
    QVERIFY(QFile::exists(missing + "/a.ac3"));
}

void TestEncoderWindow::targetMakesDiscAudio_data()
{
    QTest::addColumn<TTarget>("target");
    QTest::addColumn<QString>("chosenKbps");
    QTest::addColumn<int>("kbps");
    QTest::addColumn<QString>("message");

    const QString done = "Encoding finished successfully !";
    // 640 is above the DVD-Video limit, so the closing message gains a note. The other rows are
    // within their limits and expect the bare sentence. The text is compared whole, so a note
    // repeated for each of the two files would fail.
    QTest::newRow("DVD-Video lowers 640 kbit/s")
        << TTarget::DvdVideo << "640" << 448
        << done + "\n\nDVD-Video takes at most 448 kbit/s: encoded at 448 kbit/s, not 640.";
    QTest::newRow("DVD-Video keeps 256 kbit/s") << TTarget::DvdVideo << "256" << 256 << done;
    QTest::newRow("Blu-ray keeps 640 kbit/s") << TTarget::BluRay << "640" << 640 << done;
}

// Under a target every file comes out at 48 kHz and within the disc's bit rate, whatever its own
// rate; the list's hint says which files are resampled.
void TestEncoderWindow::targetMakesDiscAudio()
{
    QFETCH(TTarget, target);
    QFETCH(QString, chosenKbps);
    QFETCH(int, kbps);
    QFETCH(QString, message);
    QTemporaryDir in;
    QTemporaryDir out;
    QVERIFY(in.isValid() && out.isValid());
    const QList<QPair<QString, int>> inputs = {{"cd.wav", 44100}, {"film.wav", 48000}};
    QList<QUrl> urls;
    for (const auto& [name, rate] : inputs) {
        WavPlan plan;
        plan.channels = name == "cd.wav" ? 2 : 6;
        plan.sampleRate = rate;
        // As many samples as the rate makes each file exactly one second long.
        plan.samples = rate;
        QVERIFY(WriteWav(in.filePath(name), plan));
        urls << QUrl::fromLocalFile(in.filePath(name));
    }

    QStringList messages;
    TMainForm form(std::make_unique<RecordingDialogs>(messages));
    form.setEncoderFolder(QCoreApplication::applicationDirPath() + "/");
    form.WMDropFiles(urls);
    form.findChild<QLineEdit*>("edOutput")->setText(out.path() + "/");
    auto* bitRates = form.findChild<QComboBox*>("cbCBR");
    // findText gives -1 for a text that is not in the box, which would clear the choice, so the
    // table must spell the rates as the box does.
    bitRates->setCurrentIndex(bitRates->findText(chosenKbps));
    form.findChild<TTargetChoice*>()->Set(target);

    auto* list = form.findChild<QListWidget*>("InputList");
    // Written as the hint's own rate line writes rates.
    const QString rateLine = TargetName(target) + ": 44100 Hz → 48000 Hz";
    for (int row = 0; row < 2; ++row) {
        list->setCurrentRow(row);
        form.InputListClick();
        QTRY_VERIFY(list->toolTip().startsWith("Channels"));
        // Only row 0, the 44100 Hz file, is resampled; film.wav is at 48000 Hz already and must
        // not carry the line.
        QCOMPARE(list->toolTip().contains(rateLine), row == 0);
        QVERIFY2(!list->toolTip().contains("44 100"), qPrintable(list->toolTip())); // one way of writing rates
    }

    form.btEncodeClick();
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 60000);
    QCOMPARE(messages, QStringList{message});
    for (const auto& [name, rate] : inputs) {
        const QString ac3 = QString(name).replace(".wav", ".ac3");
        const Ac3Stream stream = ReadAc3File(out.filePath(ac3));
        QVERIFY2(stream.error.isEmpty(), qPrintable(ac3 + ": " + stream.error));
        QCOMPARE(stream.frames.front().sampleRate, 48000);
        QCOMPARE(stream.frames.front().bitRateKbps, kbps);
        const DecodedAudio audio = DecodeAc3(out.filePath(ac3));
        // The slack is two frames, 3072 samples, because the output comes in whole frames: 32 of
        // them hold 49152 samples, 1152 over. It is still tight enough to notice a file relabelled
        // as 48 kHz without resampling, whose 29 frames hold 44544 samples, 3456 short.
        QVERIFY2(audio.error.isEmpty(), qPrintable(audio.error));
        // One second of input is one second of output, whatever its rate was.
        QVERIFY2(std::abs(std::int64_t(audio.channels[0].size()) - 48000) <= 2 * 1536,
                 qPrintable(QStringLiteral("%1 decodes to %2 samples").arg(ac3).arg(audio.channels[0].size())));
    }
}

// With "Измерять громкость каждого файла" on, each file gets the level of its own loudness and
// the closing message's details name it.
void TestEncoderWindow::measuringEachFilesLoudness()
{
    QTemporaryDir in, out;
    QVERIFY(in.isValid() && out.isValid());
    QList<QUrl> urls;
    for (const int dbfs : {-20, -30}) { // a sine in both channels: as many LKFS
        WavPlan plan;
        plan.samples = 48000 * 3;
        // Turns decibels into a peak amplitude: -20 gives 0.1, -30 about 0.032. A 1 kHz sine in
        // one channel measures about 3 dB below its peak level, and the second, equal channel adds
        // those 3 dB back, so the loudness equals the peak level.
        const double amplitude = std::pow(10.0, dbfs / 20.0);
        // The channel argument is ignored, so both channels get the same tone. The amplitude is
        // captured by value and stays valid when the plan is written.
        plan.signal = [amplitude](int, std::int64_t i) { return amplitude * std::sin(2 * std::numbers::pi * 1000.0 * double(i) / 48000); };
        const QString path = in.filePath(QString("tone %1.wav").arg(-dbfs));
        QVERIFY(WriteWav(path, plan));
        urls << QUrl::fromLocalFile(path);
    }
    QStringList messages;
    auto dialogs = std::make_unique<RecordingDialogs>(messages);
    // Taken before the move, since the form owns the recorder afterwards. The pointer is good only
    // as long as the form lives.
    RecordingDialogs* recorded = dialogs.get();
    TMainForm form(std::move(dialogs));
    form.setEncoderFolder(QCoreApplication::applicationDirPath() + "/");
    form.FormCreate();
    EncoderSettings settings;
    settings.MeasureLoudness = true;
    form.ApplySettings(settings);
    form.WMDropFiles(urls);
    form.findChild<QLineEdit*>("edOutput")->setText(out.path() + "/");
    form.btEncodeClick();
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 60000);
    QCOMPARE(messages.front(), QStringLiteral("Encoding finished successfully !"));
    // value(0) gives an empty string when there is no entry, so the check below fails with a
    // message instead of reading past the end.
    const QString details = recorded->details.value(0);
    for (const int level : {20, 30}) {
        const QString name = QString("tone %1").arg(level);
        // %2 stands twice and both places get the level: "tone 20.wav (Done; -20.0 LKFS, dialogue
        // level 20)" after the folder.
        const QString expected = QString("%1.wav (Done; -%2.0 LKFS, dialogue level %2)").arg(in.filePath(name)).arg(level);
        QVERIFY2(details.contains(expected), qPrintable(details));
        const Ac3Stream stream = ReadAc3File(out.filePath(name + ".ac3"));
        QVERIFY2(stream.error.isEmpty() && !stream.frames.empty(), qPrintable(stream.error));
        // dialnorm holds the level as a positive number of decibels below full scale, so -20 LKFS
        // is stored as 20. Both tones lie within the field's range of 1 to 31.
        QCOMPARE(stream.frames.front().dialnorm, level);
    }
}

// The track chosen in the entry's menu is the one encoded: the numbers the window gives are
// the ones zarvo.exe's -track takes.
void TestEncoderWindow::theChosenAudioTrackIsEncoded_data()
{
    QTest::addColumn<int>("track"); // -1: none chosen
    QTest::addColumn<int>("channels");
    // The channel count tells which track was encoded: 6 for the DTS main track, 2 for the
    // commentary. Tracks are numbered as streams of the film, with the picture as 0. The first and
    // last rows give the same sound and differ only in the closing message.
    QTest::newRow("the main track, unchosen") << -1 << 6;
    QTest::newRow("the commentary") << 2 << 2;
    QTest::newRow("the main track, chosen") << 1 << 6;
}

void TestEncoderWindow::theChosenAudioTrackIsEncoded()
{
    QFETCH(int, track);
    QFETCH(int, channels);
    QTemporaryDir in;
    QTemporaryDir out;
    QVERIFY(in.isValid() && out.isValid());
    QVERIFY2(MakeTwoTrackFilm(in.filePath("film.mkv")), "ffmpeg cannot make the film");

    QStringList messages;
    TMainForm form(std::make_unique<RecordingDialogs>(messages));
    form.setEncoderFolder(QCoreApplication::applicationDirPath() + "/");
    form.WMDropFiles({QUrl::fromLocalFile(in.filePath("film.mkv"))});
    form.findChild<QLineEdit*>("edOutput")->setText(out.path() + "/");
    auto* list = form.findChild<QListWidget*>("InputList");
    list->setCurrentRow(0);
    form.InputListClick();
    // Waits until the film's tracks have been read and the commentary is listed as track 2; only
    // then is a choice made on the entry.
    QTRY_VERIFY(list->toolTip().contains("○ 2: fra"));
    if (track >= 0)
        TAudioTrackMenu::SetChosenTrack(list->item(0), track);
    form.btEncodeClick();
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 60000);
    // Without a choice the encoder says which it took, and the message says how to choose.
    QCOMPARE(messages[0].contains("Audio track"), track < 0);
    const Ac3Stream stream = ReadAc3File(out.filePath("film.ac3"));
    QVERIFY2(stream.error.isEmpty(), qPrintable(stream.error));
    QCOMPARE(FullBandwidthChannels(stream.frames.front().acmod) + stream.frames.front().lfeon, channels);
}

// The film output through the real encoder: ffprobe finds the film's streams with the AC-3 after
// its source track, or in its place.
void TestEncoderWindow::filmOutputHoldsTheFilmsStreams_data()
{
    QTest::addColumn<TOutputForm>("output");
    QTest::addColumn<QString>("codecs");
    // The order of the names matters, as StreamCodecs keeps the order in the file: the AC-3 must
    // stand before the commentary, not at the end.
    QTest::newRow("AC-3 added") << TOutputForm::FilmWithAc3 << "mpeg4 dts ac3 aac";
    QTest::newRow("source track replaced") << TOutputForm::FilmReplaced << "mpeg4 ac3 aac";
}

void TestEncoderWindow::filmOutputHoldsTheFilmsStreams()
{
    QFETCH(TOutputForm, output);
    QFETCH(QString, codecs);
    QTemporaryDir in;
    QTemporaryDir out;
    QVERIFY(in.isValid() && out.isValid());
    QVERIFY2(MakeTwoTrackFilm(in.filePath("film.mkv")), "ffmpeg cannot make the film");
    WavPlan plan;
    // A plain sound file in the same batch: it has no film to go into, so it must still come out
    // as music.ac3.
    QVERIFY(WriteWav(in.filePath("music.wav"), plan));

    QStringList messages;
    TMainForm form(std::make_unique<RecordingDialogs>(messages));
    form.setEncoderFolder(QCoreApplication::applicationDirPath() + "/");
    form.findChild<TOutputChoice*>()->Set(output);
    form.WMDropFiles({QUrl::fromLocalFile(in.filePath("film.mkv")), QUrl::fromLocalFile(in.filePath("music.wav"))});
    form.findChild<QLineEdit*>("edOutput")->setText(out.path() + "/");
    form.btEncodeClick();
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 60000);
    QVERIFY2(messages[0].startsWith("Encoding finished"), qPrintable(messages[0]));
    // The output film has the same name as its source, so it is looked for in the separate output
    // folder.
    QCOMPARE(StreamCodecs(out.filePath("film.mkv")), codecs);
    QVERIFY(ReadAc3File(out.filePath("music.ac3")).error.isEmpty());
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestEncoderWindow)
#include "tst_encoder_window.moc"
