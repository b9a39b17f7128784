// The film muxer on small films made by ffmpeg: every stream of the film copied
// packet for packet with the AC-3 after its source, read back with ffprobe, ffmpeg
// and mkvmerge; the streams a container refuses; and failures that leave nothing.
// Then zarvo.exe itself writing films from those inputs.

#include "encoderrun.h"
#include "output/filmmuxer.h"
#include "output/outputfile.h"
#include "output/tracktitle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

Q_DECLARE_METATYPE(FilmMuxFailure)

namespace {

// ffmpeg quiet, with its arguments; empty on success, else what it said.
QString Ffmpeg(const QStringList& args)
{
    const Tool tool = RunTool("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + args);
    return tool.exitCode == 0 ? QString() : "ffmpeg " + args.join(' ') + ": " + QString::fromUtf8(tool.err);
}

QJsonObject Probe(const QString& path)
{
    const Tool tool =
        RunTool("ffprobe", {"-v", "error", "-show_streams", "-show_chapters", "-show_format", "-of", "json", path});
    return QJsonDocument::fromJson(tool.out).object();
}

QJsonArray Streams(const QString& path) { return Probe(path)["streams"].toArray(); }

QString Codecs(const QJsonArray& streams)
{
    QStringList names;
    for (const QJsonValue& stream : streams)
        names << stream["codec_name"].toString();
    return names.join(',');
}

QString TagOf(const QJsonValue& stream, const char* key) { return stream["tags"][key].toString(); }
int DefaultOf(const QJsonValue& stream) { return stream["disposition"]["default"].toInt(); }

// The packets of one stream, hashed as ffmpeg copies them out.
QByteArray PacketHash(const QString& path, int stream)
{
    const Tool tool = RunTool("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-map", "0:" + QString::number(stream),
                                     "-c", "copy", "-f", "md5", "-"});
    return tool.exitCode == 0 ? tool.out.trimmed() : "ffmpeg failed: " + tool.err;
}

double FirstPacketTime(const QString& path, int stream)
{
    const Tool tool = RunTool("ffprobe", {"-v", "error", "-select_streams", QString::number(stream), "-show_entries",
                                      "packet=pts_time", "-read_intervals", "%+#1", "-of", "csv=p=0", path});
    return tool.out.trimmed().split(',').value(0).toDouble(); // a packet with side data ends in a comma
}

QByteArray Ac3Copy(const QString& path, int stream)
{
    const Tool tool = RunTool("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-map", "0:" + QString::number(stream),
                                     "-c", "copy", "-f", "ac3", "-"});
    return tool.out;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Empty when every frame of the stream decodes with its CRCs and bit stream checked.
QString DecodeErrors(const QString& path, int stream)
{
    const Tool tool = RunTool("ffmpeg", {"-nostdin", "-v", "error", "-err_detect", "crccheck+bitstream+explode", "-i",
                                     path, "-map", "0:" + QString::number(stream), "-f", "null", "-"});
    return tool.exitCode == 0 && tool.err.isEmpty() ? QString() : QString::fromUtf8(tool.err);
}

} // namespace

class TestFilmMux : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void copiesTheFilmWithTheAc3AfterItsSource_data();
    void copiesTheFilmWithTheAc3AfterItsSource();
    void refusesStreamsTheContainerCannotHold_data();
    void refusesStreamsTheContainerCannotHold();
    void writesTheAc3AloneWithoutAFilm_data();
    void writesTheAc3AloneWithoutAFilm();
    void failuresLeaveNothingBehind_data();
    void failuresLeaveNothingBehind();
    void tellsFilmsFromBareAudio_data();
    void tellsFilmsFromBareAudio();
    void titlesNameTheArrangement_data();
    void titlesNameTheArrangement();
    void encoderWritesTheFilm_data();
    void encoderWritesTheFilm();
    void encoderRefusesBeforeWriting_data();
    void encoderRefusesBeforeWriting();
    void encoderInterruptedLeavesNothing_data();
    void encoderInterruptedLeavesNothing();

private:
    QString fixture(const QString& name) const { return fixtures_.filePath(name); }
    // A fresh folder for one case's output.
    QString outputFolder();

    QTemporaryDir fixtures_;
    std::vector<std::unique_ptr<QTemporaryDir>> outputs_;
};

QString TestFilmMux::outputFolder()
{
    outputs_.push_back(std::make_unique<QTemporaryDir>());
    return outputs_.back()->path();
}

void TestFilmMux::initTestCase()
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || QStandardPaths::findExecutable("ffprobe").isEmpty())
        QSKIP("ffmpeg and ffprobe make and read the films");
    QVERIFY(fixtures_.isValid());
    QFile srt(fixture("lines.srt"));
    QVERIFY(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:00,500 --> 00:00:01,500\nHello\n\n2\n00:00:02,000 --> 00:00:03,000\nWorld\n");
    srt.close();
    QFile chapters(fixture("chapters.txt"));
    QVERIFY(chapters.open(QIODevice::WriteOnly));
    chapters.write(";FFMETADATA1\ntitle=Fixture film\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\ntitle=Opening\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=3000\ntitle=Ending\n");
    chapters.close();

    const QStringList video{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3"};
    const QStringList tones{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3",
                            "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000:duration=3"};
    const QString main51 = "[1:a]pan=5.1|FL=c0|FR=c0|FC=c0|LFE=c0|BL=c0|BR=c0[main]";
    const QString mix = main51 + ";[2:a]pan=stereo|FL=c0|FR=c0[com]";
    // A film as people have them: video, DTS 5.1 in English (default, titled), an AAC
    // commentary in French, subtitles in two languages, chapters, a title and a font.
    QCOMPARE(Ffmpeg(video + tones +
                    QStringList{"-i", fixture("lines.srt"), "-i", fixture("lines.srt"), "-i", fixture("chapters.txt"),
                                "-filter_complex", mix, "-map", "0:v", "-map", "[main]", "-map", "[com]", "-map", "3",
                                "-map", "4", "-map_metadata", "5", "-map_chapters", "5", "-c:v", "mpeg4", "-c:a:0",
                                "dca", "-strict", "-2", "-c:a:1", "aac", "-c:s", "srt", "-metadata:s:a:0",
                                "language=eng", "-metadata:s:a:0", "title=DTS 5.1", "-metadata:s:a:1",
                                "language=fre", "-metadata:s:a:1", "title=Commentary", "-metadata:s:s:0",
                                "language=eng", "-metadata:s:s:1", "language=ger", "-disposition:a:0", "default",
                                "-disposition:a:1", "comment", "-attach", fixture("chapters.txt"),
                                "-metadata:s:t:0", "mimetype=text/plain", fixture("film.mkv")}),
             QString());
    // An MP4 film: video, AAC 5.1 in English, a mov_text subtitle, chapters.
    QCOMPARE(Ffmpeg(video + tones.mid(0, 4) +
                    QStringList{"-i", fixture("lines.srt"), "-i", fixture("chapters.txt"), "-filter_complex", main51,
                                "-map", "0:v", "-map", "[main]", "-map", "2", "-map_metadata", "3", "-map_chapters",
                                "3", "-c:v", "mpeg4", "-c:a", "aac", "-c:s", "mov_text", "-metadata:s:a:0",
                                "language=eng", fixture("film.mp4")}),
             QString());
    // The AC-3 each film's tracks were made into.
    QCOMPARE(Ffmpeg({"-i", fixture("film.mkv"), "-map", "0:1", "-c:a", "ac3", "-b:a", "448k", fixture("dts.ac3")}),
             QString());
    QCOMPARE(Ffmpeg({"-i", fixture("film.mkv"), "-map", "0:2", "-c:a", "ac3", "-b:a", "192k", fixture("commentary.ac3")}),
             QString());
    QCOMPARE(Ffmpeg({"-i", fixture("film.mp4"), "-map", "0:1", "-c:a", "ac3", "-b:a", "448k", fixture("aac.ac3")}),
             QString());
    // Streams some container cannot hold: ASS, an attachment, mov_text, a bare video.
    QCOMPARE(Ffmpeg(tones.mid(0, 4) + QStringList{"-i", fixture("lines.srt"), "-map", "0", "-map", "1", "-c:a", "flac",
                                                   "-c:s", "ass", fixture("ass.mkv")}),
             QString());
    QCOMPARE(Ffmpeg(tones.mid(0, 4) + QStringList{"-map", "0", "-c:a", "flac", "-attach", fixture("chapters.txt"),
                                                   "-metadata:s:t:0", "mimetype=text/plain", fixture("font.mkv")}),
             QString());
    QCOMPARE(Ffmpeg(tones.mid(0, 4) + QStringList{"-c:a", "flac", fixture("tone.flac")}), QString());
    QCOMPARE(Ffmpeg({"-i", fixture("tone.flac"), "-c:a", "ac3", fixture("tone.ac3")}), QString());
    QCOMPARE(Ffmpeg({"-i", fixture("tone.flac"), "-c:a", "pcm_s16le", fixture("tone.wav")}), QString());
}

void TestFilmMux::copiesTheFilmWithTheAc3AfterItsSource_data()
{
    QTest::addColumn<QString>("film");
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("keepSource");
    QTest::addColumn<QString>("ac3");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("codecs");   // the output's streams in order
    QTest::addColumn<QList<int>>("origin"); // the film stream each came from, -1 for the AC-3

    QTest::newRow("DTS film into an mkv, DTS kept")
        << "film.mkv" << 1 << true << "dts.ac3" << "out.mkv" << "mpeg4,dts,ac3,aac,subrip,subrip,"
        << QList<int>{0, 1, -1, 2, 3, 4, 5};
    QTest::newRow("DTS film into an mkv, DTS replaced")
        << "film.mkv" << 1 << false << "dts.ac3" << "out.mkv" << "mpeg4,ac3,aac,subrip,subrip,"
        << QList<int>{0, -1, 2, 3, 4, 5};
    QTest::newRow("the commentary, made into AC-3")
        << "film.mkv" << 2 << true << "commentary.ac3" << "out.MKV" << "mpeg4,dts,aac,ac3,subrip,subrip,"
        << QList<int>{0, 1, 2, -1, 3, 4, 5};
    QTest::newRow("AAC 5.1 film into an mp4") << "film.mp4" << 1 << true << "aac.ac3" << "out.mp4"
                                              << "mpeg4,aac,ac3,mov_text,bin_data" << QList<int>{0, 1, -1, 2, 3};
    QTest::newRow("AAC 5.1 film into an m4v, AAC replaced") << "film.mp4" << 1 << false << "aac.ac3" << "out.m4v"
                                                            << "mpeg4,ac3,mov_text,bin_data" << QList<int>{0, -1, 2, 3};
}

void TestFilmMux::copiesTheFilmWithTheAc3AfterItsSource()
{
    QFETCH(QString, film);
    QFETCH(int, source);
    QFETCH(bool, keepSource);
    QFETCH(QString, ac3);
    QFETCH(QString, output);
    QFETCH(QString, codecs);
    QFETCH(QList<int>, origin);
    const QString folder = outputFolder();
    const QString out = folder + "/" + output;
    const FilmMux mux{fixture(film).toStdString(), source, keepSource, fixture(ac3).toStdString(),
                      "AC-3 5.1 448 kbit/s", out.toStdString()};
    QVERIFY2(CheckFilmMux(mux).ok(), CheckFilmMux(mux).error.c_str());
    OutputFile file;
    const FilmMuxResult result = MuxFilm(mux, file);
    QVERIFY2(result.ok(), result.error.c_str());
    QCOMPARE(Entries(folder), QStringList{output});

    const QJsonArray in = Streams(fixture(film));
    const QJsonObject probed = Probe(out);
    const QJsonArray streams = probed["streams"].toArray();
    QCOMPARE(Codecs(streams), codecs);
    int defaults = 0;
    for (int i = 0; i < streams.size(); ++i) {
        const QJsonValue stream = streams[i];
        if (origin[i] < 0) {
            // The new track speaks the source's language, says what it is, and is the default.
            QCOMPARE(TagOf(stream, "language"), TagOf(in[source], "language"));
            QCOMPARE(TagOf(stream, output.endsWith("mkv", Qt::CaseInsensitive) ? "title" : "handler_name"),
                     "AC-3 5.1 448 kbit/s");
            QCOMPARE(DefaultOf(stream), DefaultOf(in[source]));
            QCOMPARE(Ac3Copy(out, i), ReadAll(fixture(ac3)));
            // It sounds with its source: its first frame starts an AC-3 block before the
            // source does (an MP4's edit list then cuts that block away), against the video.
            const auto startOf = [](const QJsonValue& s) { return s["start_time"].toString().toDouble(); };
            const double delay = (startOf(streams[0]) - FirstPacketTime(out, i)) - (startOf(in[0]) - startOf(in[source]));
            QVERIFY2(std::abs(delay - 256.0 / 48000) < 0.0015, qPrintable(QString::number(delay)));
            continue;
        }
        const QJsonValue was = in[origin[i]];
        QCOMPARE(TagOf(stream, "language"), TagOf(was, "language"));
        if (output.endsWith("mkv", Qt::CaseInsensitive))
            QCOMPARE(TagOf(stream, "title"), TagOf(was, "title"));
        if (stream["codec_type"] != "attachment")
            QVERIFY2(PacketHash(out, i) == PacketHash(fixture(film), origin[i]), qPrintable("stream " + QString::number(i)));
        else
            QCOMPARE(TagOf(stream, "filename"), TagOf(was, "filename"));
        QCOMPARE(DefaultOf(stream), origin[i] == source ? 0 : DefaultOf(was));
        if (stream["codec_type"] == "audio")
            defaults += DefaultOf(stream);
    }
    QVERIFY(defaults <= 1);

    const QJsonObject original = Probe(fixture(film));
    QCOMPARE(probed["chapters"].toArray().size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(TagOf(probed["chapters"][i], "title"), TagOf(original["chapters"][i], "title"));
        QCOMPARE(probed["chapters"][i]["end_time"], original["chapters"][i]["end_time"]);
    }
    QCOMPARE(TagOf(probed["format"], "title"), "Fixture film");

    if (output.endsWith("mkv", Qt::CaseInsensitive) && !QStandardPaths::findExecutable("mkvmerge").isEmpty()) {
        const Tool read = RunTool("mkvmerge", {"-J", out});
        const QJsonObject json = QJsonDocument::fromJson(read.out).object();
        QVERIFY2(read.exitCode == 0 && json["container"]["recognized"].toBool(), read.out.constData());
        QCOMPARE(json["tracks"].toArray().size(), streams.size() - 1); // the attachment is not a track
        QCOMPARE(json["attachments"].toArray().size(), 1);
        QCOMPARE(json["chapters"].toArray().size(), 1);
    }
}

void TestFilmMux::refusesStreamsTheContainerCannotHold_data()
{
    QTest::addColumn<QString>("film");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("named"); // in the message

    QTest::newRow("ASS subtitles into an mp4") << "ass.mkv" << "out.mp4" << "stream 1 (ass)";
    QTest::newRow("an attachment into an mp4") << "font.mkv" << "out.mp4" << "stream 1 (attachment chapters.txt)";
    QTest::newRow("SubRip subtitles into an mp4") << "film.mkv" << "out.mp4" << "stream 3 (subrip, eng)";
    QTest::newRow("mov_text subtitles into an mkv") << "film.mp4" << "out.mkv" << "stream 2 (mov_text";
    QTest::newRow("video into an mka") << "film.mkv" << "out.mka" << "stream 0 (mpeg4)";
}

void TestFilmMux::refusesStreamsTheContainerCannotHold()
{
    QFETCH(QString, film);
    QFETCH(QString, output);
    QFETCH(QString, named);
    const QString folder = outputFolder();
    const FilmMux mux{fixture(film).toStdString(), 0 + (film == "ass.mkv" || film == "font.mkv" ? 0 : 1), true,
                      fixture("dts.ac3").toStdString(), "AC-3", (folder + "/" + output).toStdString()};
    const FilmMuxResult checked = CheckFilmMux(mux);
    QCOMPARE(checked.failure, FilmMuxFailure::Input);
    QVERIFY2(QString::fromStdString(checked.error).contains(named), checked.error.c_str());
    OutputFile file;
    const FilmMuxResult result = MuxFilm(mux, file);
    QCOMPARE(result.failure, FilmMuxFailure::Input);
    QCOMPARE(result.error, checked.error);
    QCOMPARE(Entries(folder), QStringList());
}

void TestFilmMux::writesTheAc3AloneWithoutAFilm_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("mka") << "tone.mka";
    QTest::newRow("mkv") << "tone.mkv";
    QTest::newRow("mp4") << "tone.mp4";
}

void TestFilmMux::writesTheAc3AloneWithoutAFilm()
{
    QFETCH(QString, output);
    const QString folder = outputFolder();
    const QString out = folder + "/" + output;
    OutputFile file;
    const FilmMuxResult result =
        MuxFilm({"", -1, true, fixture("tone.ac3").toStdString(), "AC-3 1.0 96 kbit/s", out.toStdString()}, file);
    QVERIFY2(result.ok(), result.error.c_str());
    const QJsonArray streams = Streams(out);
    QCOMPARE(Codecs(streams), "ac3");
    QCOMPARE(Ac3Copy(out, 0), ReadAll(fixture("tone.ac3")));
    QCOMPARE(TagOf(streams[0], output.endsWith(".mp4") ? "handler_name" : "title"), "AC-3 1.0 96 kbit/s");
    if (!output.endsWith(".mp4") && !QStandardPaths::findExecutable("mkvmerge").isEmpty())
        QCOMPARE(RunTool("mkvmerge", {"-J", out}).exitCode, 0);
}

void TestFilmMux::failuresLeaveNothingBehind_data()
{
    QTest::addColumn<QString>("ac3");
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("output");   // under the case's folder; "ro/" a read-only one
    QTest::addColumn<long>("sizeLimit");   // bytes a file may grow to, 0 for no limit
    QTest::addColumn<FilmMuxFailure>("failure");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing folder") << "dts.ac3" << 1 << "gone/out.mkv" << 0L << FilmMuxFailure::Output
                                    << "does not exist";
    QTest::newRow("read-only folder") << "dts.ac3" << 1 << "ro/out.mkv" << 0L << FilmMuxFailure::Output
                                      << "cannot write in the output folder";
    QTest::newRow("the disk fills while writing") << "dts.ac3" << 1 << "out.mkv" << 100000L
                                                  << FilmMuxFailure::Output << "File too large";
    QTest::newRow("the output exists") << "dts.ac3" << 1 << "taken.mkv" << 0L << FilmMuxFailure::Output
                                       << "already exists";
    QTest::newRow("not an AC-3") << "lines.srt" << 1 << "out.mkv" << 0L << FilmMuxFailure::Input << "lines.srt";
    QTest::newRow("the source is the video") << "dts.ac3" << 0 << "out.mkv" << 0L << FilmMuxFailure::Input
                                             << "stream 0 is not one of its audio streams";
    QTest::newRow("no such source") << "dts.ac3" << 9 << "out.mkv" << 0L << FilmMuxFailure::Input
                                    << "stream 9 is not one of its audio streams";
    QTest::newRow("not a film's name") << "dts.ac3" << 1 << "out.avi" << 0L << FilmMuxFailure::Input
                                       << ".mkv, .mka, .mp4 or .m4v";
}

void TestFilmMux::failuresLeaveNothingBehind()
{
    QFETCH(QString, ac3);
    QFETCH(int, source);
    QFETCH(QString, output);
    QFETCH(long, sizeLimit);
    QFETCH(FilmMuxFailure, failure);
    QFETCH(QString, message);
    const QString folder = outputFolder();
    QVERIFY(QDir(folder).mkdir("ro"));
    QVERIFY(QFile::setPermissions(folder + "/ro", QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (output.startsWith("ro/") && access(qPrintable(folder + "/ro"), W_OK) == 0)
        QSKIP("this user writes in read-only folders");
    QFile taken(folder + "/taken.mkv");
    QVERIFY(taken.open(QIODevice::WriteOnly) && taken.write("mine") == 4);
    taken.close();
    const QStringList before = Entries(folder);

    const FilmMux mux{fixture("film.mkv").toStdString(), source, true, fixture(ac3).toStdString(), "AC-3",
                      (folder + "/" + output).toStdString()};
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
    if (sizeLimit > 0) {
        const rlimit limited{rlim_t(sizeLimit), saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    OutputFile file;
    const FilmMuxResult result = MuxFilm(mux, file);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(result.failure, failure);
    QVERIFY2(QString::fromStdString(result.error).contains(message), result.error.c_str());
    QCOMPARE(Entries(folder), before);
    QCOMPARE(Entries(folder + "/ro"), QStringList());
    QCOMPARE(ReadAll(folder + "/taken.mkv"), QByteArray("mine"));
    QFile::setPermissions(folder + "/ro", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestFilmMux::tellsFilmsFromBareAudio_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("film");
    QTest::newRow("a film") << "film.mkv" << true;
    QTest::newRow("audio with subtitles") << "ass.mkv" << true;
    QTest::newRow("audio with an attachment") << "font.mkv" << true;
    QTest::newRow("a FLAC") << "tone.flac" << false;
    QTest::newRow("an AC-3") << "tone.ac3" << false;
    QTest::newRow("not a media file") << "chapters.txt" << false;
}

void TestFilmMux::tellsFilmsFromBareAudio()
{
    QFETCH(QString, input);
    QFETCH(bool, film);
    QCOMPARE(HoldsMoreThanItsAudio(fixture(input).toStdString()), film);
}

void TestFilmMux::titlesNameTheArrangement_data()
{
    QTest::addColumn<int>("acmod");
    QTest::addColumn<bool>("lfe");
    QTest::addColumn<int>("kbps");
    QTest::addColumn<QString>("title");
    QTest::newRow("5.1") << 7 << true << 448 << "AC-3 5.1 448 kbit/s";
    QTest::newRow("5.0") << 7 << false << 384 << "AC-3 5.0 384 kbit/s";
    QTest::newRow("stereo") << 2 << false << 192 << "AC-3 2.0 192 kbit/s";
    QTest::newRow("mono") << 1 << false << 96 << "AC-3 1.0 96 kbit/s";
    QTest::newRow("2/1, which 3.0 would not tell from 3/0") << 4 << false << 256 << "AC-3 2/1 256 kbit/s";
    QTest::newRow("2/2 with LFE") << 6 << true << 384 << "AC-3 2/2+LFE 384 kbit/s";
    QTest::newRow("dual mono") << 0 << false << 192 << "AC-3 1+1 192 kbit/s";
    QTest::newRow("variable rate") << 2 << true << 0 << "AC-3 2.1";
}

void TestFilmMux::titlesNameTheArrangement()
{
    QFETCH(int, acmod);
    QFETCH(bool, lfe);
    QFETCH(int, kbps);
    QFETCH(QString, title);
    QCOMPARE(QString::fromStdString(Ac3TrackTitle(acmod, lfe, kbps)), title);
}

// zarvo.exe with a film's name for output: the film copied with the AC-3 after its
// source, and that AC-3 the very stream an .ac3 output gets from the same switches.
void TestFilmMux::encoderWritesTheFilm_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("codecs");   // the output's streams in order
    QTest::addColumn<int>("ac3");          // the AC-3's place among them
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("isDefault");
    QTest::addColumn<bool>("noLinks"); // a file system without hard links or unnamed files

    const QString film = "mpeg4,dts,%1aac,%2subrip,subrip,";
    QTest::newRow("the DTS, kept") << QStringList{"-b", "448"} << "film.mkv" << "out.mkv"
                                   << film.arg("ac3,", "") << 2 << 6 << "AC-3 5.1 448 kbit/s" << "eng" << 1 << false;
    QTest::newRow("no hard links, no unnamed files") << QStringList{"-b", "448"} << "film.mkv" << "out.mkv"
                                                     << film.arg("ac3,", "") << 2 << 6 << "AC-3 5.1 448 kbit/s"
                                                     << "eng" << 1 << true;
    QTest::newRow("the commentary, -track 2")
        << QStringList{"-b", "192", "-track", "2"} << "film.mkv" << "out.mkv" << film.arg("", "ac3,") << 3 << 2
        << "AC-3 2.0 192 kbit/s" << "fre" << 0 << false;
    QTest::newRow("the DTS replaced, -keepsource 0")
        << QStringList{"-b", "448", "-keepsource", "0"} << "film.mkv" << "out.mkv" << "mpeg4,ac3,aac,subrip,subrip,"
        << 1 << 6 << "AC-3 5.1 448 kbit/s" << "eng" << 1 << false;
    QTest::newRow("-dnorm auto, set in the frames before the mux")
        << QStringList{"-b", "448", "-dnorm", "auto"} << "film.mkv" << "out.mkv" << film.arg("ac3,", "") << 2 << 6
        << "AC-3 5.1 448 kbit/s" << "eng" << 1 << false;
    QTest::newRow("a variable rate is not named") << QStringList{"-q", "300"} << "film.mkv" << "out.mkv"
                                                   << film.arg("ac3,", "") << 2 << 6 << "AC-3 5.1" << "eng" << 1
                                                   << false;
    QTest::newRow("AAC 5.1 in an MP4") << QStringList{"-b", "448"} << "film.mp4" << "out.mp4"
                                       << "mpeg4,aac,ac3,mov_text,bin_data" << 2 << 6 << "AC-3 5.1 448 kbit/s"
                                       << "eng" << 1 << false;
    QTest::newRow("a FLAC: the AC-3 alone") << QStringList{"-b", "96"} << "tone.flac" << "out.mka" << "ac3" << 0
                                            << 1 << "AC-3 1.0 96 kbit/s" << "" << 1 << false;
    QTest::newRow("a WAV: the AC-3 alone") << QStringList{"-b", "96"} << "tone.wav" << "out.mkv" << "ac3" << 0 << 1
                                           << "AC-3 1.0 96 kbit/s" << "" << 1 << false;
}

void TestFilmMux::encoderWritesTheFilm()
{
    QFETCH(QStringList, switches);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, codecs);
    QFETCH(int, ac3);
    QFETCH(int, channels);
    QFETCH(QString, title);
    QFETCH(QString, language);
    QFETCH(int, isDefault);
    QFETCH(bool, noLinks);
    const QString folder = outputFolder();
    const QString out = folder + "/" + output;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (noLinks)
        environment.insert("LD_PRELOAD", QCoreApplication::applicationDirPath() + "/libzarvo_nolinks.so");
    const EncoderRun run = RunEncoder(switches + QStringList{fixture(input), out}, 60000, environment);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(Entries(folder), QStringList{output});
    const EncoderRun bare = RunEncoder(switches + QStringList{fixture(input), folder + "/bare.ac3"});
    QVERIFY2(bare.exitCode == 0, bare.err.constData());

    const QJsonArray streams = Streams(out);
    QCOMPARE(Codecs(streams), codecs);
    const QJsonValue track = streams[ac3];
    QCOMPARE(track["channels"].toInt(), channels);
    QCOMPARE(TagOf(track, output.endsWith(".mp4") ? "handler_name" : "title"), title);
    QCOMPARE(TagOf(track, "language"), language);
    QCOMPARE(DefaultOf(track), isDefault);
    QCOMPARE(Ac3Copy(out, ac3), ReadAll(folder + "/bare.ac3"));
    QCOMPARE(DecodeErrors(out, ac3), QString());
    if (streams.size() > 1)
        QCOMPARE(PacketHash(out, 0), PacketHash(fixture(input), 0)); // the video
    if (!output.endsWith(".mp4") && !QStandardPaths::findExecutable("mkvmerge").isEmpty()) {
        const Tool read = RunTool("mkvmerge", {"-J", out});
        QVERIFY2(read.exitCode == 0, read.out.constData());
    }
}

void TestFilmMux::encoderRefusesBeforeWriting_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");   // under the case's folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("SubRip into an MP4") << "film.mkv" << "out.mp4" << 2 << "stream 3 (subrip, eng)";
    QTest::newRow("video into an mka") << "film.mkv" << "out.mka" << 2 << "stream 0 (mpeg4)";
    QTest::newRow("the output exists") << "film.mkv" << "taken.mkv" << 3 << "already exists";
    QTest::newRow("a missing folder") << "film.mkv" << "gone/out.mkv" << 3 << "does not exist";
}

void TestFilmMux::encoderRefusesBeforeWriting()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QString folder = outputFolder();
    QFile taken(folder + "/taken.mkv");
    QVERIFY(taken.open(QIODevice::WriteOnly) && taken.write("mine") == 4);
    taken.close();
    const EncoderRun run = RunEncoder({"-b", "448", fixture(input), folder + "/" + output});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    QVERIFY2(!run.out.contains("progress"), "refused before the encode");
    QCOMPARE(Entries(folder), QStringList{"taken.mkv"});
    QCOMPARE(ReadAll(folder + "/taken.mkv"), QByteArray("mine"));
}

// SIGTERM while the film's audio is decoded or while the film is written (held there),
// or at any moment of a short run: exit 143 and nothing in the folder, or exit 0 and
// the whole film.
void TestFilmMux::encoderInterruptedLeavesNothing_data()
{
    QTest::addColumn<int>("held"); // 0: not held; 1: in the decode; 2: in the copy of the film
    QTest::newRow("while the input is decoded") << 1;
    QTest::newRow("while the film is copied") << 2;
    QTest::newRow("at any moment") << 0;
}

void TestFilmMux::encoderInterruptedLeavesNothing()
{
    QFETCH(int, held);
    const QString preload = QCoreApplication::applicationDirPath() + "/libzarvo_input.so";
    QVERIFY2(QFile::exists(preload), qPrintable(preload));
    for (int attempt = 0; attempt < (held ? 1 : 20); ++attempt) {
        const QString folder = outputFolder();
        const QString out = folder + "/out.mkv";
        const QString mark = folder + ".held";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (held) {
            environment.insert("LD_PRELOAD", preload);
            environment.insert("ZARVO_INPUT_PATH", fixture("film.mkv"));
            environment.insert("ZARVO_HOLD_UNTIL", fixture("never"));
            environment.insert("ZARVO_HELD_MARK", mark);
            environment.insert("ZARVO_HOLD_ONCE_PART", folder);
            if (held == 2)
                environment.insert("ZARVO_HOLD_REOPENED", "1");
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(EncoderPath(), {"-b", "448", fixture("film.mkv"), out});
        QVERIFY(process.waitForReadyRead(10000)); // the signals are watched by now
        if (held) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 20000);
            const QStringList entries = Entries(folder);
            QVERIFY2(entries.size() == 1 && entries[0].endsWith(".part"), qPrintable(entries.join(' ')));
        } else {
            QThread::usleep(std::uint64_t(attempt) * 5000);
        }
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        const int code = process.exitCode();
        const QString where = QStringLiteral("attempt %1, exit %2: ").arg(attempt).arg(code) +
                              QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(code == 143 || (!held && code == 0), qPrintable(where));
        QCOMPARE(Entries(folder), code == 0 ? QStringList{"out.mkv"} : QStringList());
        if (code == 0)
            QCOMPARE(DecodeErrors(out, 2), QString());
    }
}

QTEST_GUILESS_MAIN(TestFilmMux)
#include "tst_encoder_filmmux.moc"
