// The list's hint for audio and video files that are not WAV, read from files ffmpeg makes.
#include "media/mediainfohint.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Most inputs are made at run time by the ffmpeg program, which must be on the search path and
// have the encoders the tables name. The choice of a track is tested on facts filled in by hand.
class TestMediaInfoHint : public QObject {
    Q_OBJECT

private:
    // Deletes the folder and the files made in it when the test object goes.
    QTemporaryDir m_dir;

    // A file of `seconds` of a tone in `layout`, made by ffmpeg with the given codec switches.
    QString make(const QString& name, const QString& layout, double seconds, const QStringList& codec,
                 bool withVideo)
    {
        // Returns the path of the new file, or an empty string if ffmpeg fails or takes longer
        // than a minute, which callers must check.
        const QString path = m_dir.filePath(name);
        // Without "-nostdin" ffmpeg could read from the terminal, and without "-y" it would not
        // overwrite an existing file.
        QStringList args{"-nostdin", "-v", "error", "-y"};
        // The picture is the first input when there is one. It needs its own duration, as the
        // colour source would otherwise never end.
        if (withVideo)
            args << "-f" << "lavfi" << "-i" << "color=s=64x48:r=10:d=" + QString::number(seconds);
        // The sine source is mono; aformat makes ffmpeg convert it to the layout asked for.
        args << "-f" << "lavfi" << "-i"
             << QString("sine=f=440:r=48000:d=%1,aformat=channel_layouts=%2").arg(seconds).arg(layout);
        // Options after the inputs apply to the output file, so the path has to come last.
        // "-strict -2" permits encoders ffmpeg holds to be experimental, such as the one for DTS.
        args << codec << "-strict" << "-2" << path;
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", args);
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            return QString();
        return path;
    }

private slots:
    void hintDescribesTheAudio_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QStringList>("codec");
        QTest::addColumn<bool>("withVideo");
        QTest::addColumn<QString>("hint");

        // The samples are handed over in 32-bit units, but the FLAC stream holds 24 bits, and that
        // is the size expected. The 65.4 seconds show as 1 minute 5.
        QTest::newRow("FLAC 24-bit 5.1")
            << "a.flac" << "5.1(side)" << 65.4 << QStringList{"-c:a", "flac", "-sample_fmt", "s32"} << false
            << "Format: raw FLAC, FLAC (Free Lossless Audio Codec)\r\nChannels: 6 (5.1(side))\r\n"
               "Sampling rate: 48000 Hz\r\nSample size: 24 bits\r\nDuration: 00:01:05";
        QTest::newRow("MP3 mono: no sample size")
            << "b.mp3" << "mono" << 3.0 << QStringList{"-c:a", "libmp3lame"} << false
            << "Format: MP2/3 (MPEG audio layer 2/3), MP3 (MPEG audio layer 3)\r\nChannels: 1 (mono)\r\n"
               "Sampling rate: 48000 Hz\r\nDuration: 00:00:03";
        // The container comes first in the format line, then the audio codec; the video codec is
        // not named. A single audio stream gets no list of tracks, even beside a video.
        QTest::newRow("DTS in MKV beside a video")
            << "c.mkv" << "5.1(side)" << 2.0 << QStringList{"-c:v", "mpeg4", "-c:a", "dca"} << true
            << "Format: Matroska / WebM, DCA (DTS Coherent Acoustics)\r\nChannels: 6 (5.1(side))\r\n"
               "Sampling rate: 48000 Hz\r\nDuration: 00:00:02";
    }

    void hintDescribesTheAudio()
    {
        QFETCH(QString, name);
        QFETCH(QString, layout);
        QFETCH(double, seconds);
        QFETCH(QStringList, codec);
        QFETCH(bool, withVideo);
        QFETCH(QString, hint);
        const QString path = make(name, layout, seconds, codec, withVideo);
        // Tells a missing encoder apart from a wrong hint.
        QVERIFY2(!path.isEmpty(), "ffmpeg cannot make the file");
        QCOMPARE(MediaInfoHint(path), hint);
    }

    // A film's audio streams as the encoder numbers them for -track, the one it takes marked;
    // a cover picture does not make music a film.
    void streamsOfAFilmAreListed_data()
    {
        QTest::addColumn<QStringList>("args"); // ffmpeg's, the output's name last
        QTest::addColumn<bool>("film");
        QTest::addColumn<int>("mainStream");
        QTest::addColumn<QStringList>("tail"); // the hint's last lines
        // The "-map" switches fix the order: video is stream 0, DTS 1 and AAC 2. Without them
        // ffmpeg would choose a single audio stream. "-c:a:0" counts among the audio streams only,
        // whereas the hint's numbers count all streams of the file.
        const QStringList film{"-f", "lavfi", "-i", "color=s=64x48:r=10:d=2",
                               "-f", "lavfi", "-i", "sine=f=440:r=48000:d=2,aformat=channel_layouts=5.1(side)",
                               "-f", "lavfi", "-i", "sine=f=660:r=44100:d=2,aformat=channel_layouts=stereo",
                               "-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4", "-c:a:0", "dca", "-strict", "-2",
                               "-c:a:1", "aac", "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fra",
                               "-metadata:s:a:1", "title=Commentary"};
        // Shared by both film rows, which differ only in the mark put before each line.
        const QString dts = "1: eng, DCA (DTS Coherent Acoustics), channels: 6 (5.1(side)), 48000 Hz";
        const QString aac = "2: fra, “Commentary”, AAC (Advanced Audio Coding), channels: 2 (stereo), 44100 Hz";
        QTest::newRow("DTS 5.1 and a French commentary")
            << film + QStringList{"two.mkv"} << true << 1
            << QStringList{"Audio tracks: 2 (● is encoded)", "● " + dts, "○ " + aac};
        // "-disposition:a:0 0" clears the first track's default flag, so the second is the only
        // one marked and becomes the main stream, although it comes later and has fewer channels.
        QTest::newRow("the commentary marked as the default")
            << film + QStringList{"-disposition:a:0", "0", "-disposition:a:1", "default", "default2.mkv"} << true << 2
            << QStringList{"Audio tracks: 2 (● is encoded)", "○ " + dts, "● " + aac};
        // The "attached_pic" flag makes the video stream a cover. No main stream is numbered then,
        // and the hint ends with its duration instead of a list of tracks.
        QTest::newRow("FLAC with a cover picture")
            << QStringList{"-f", "lavfi", "-i", "sine=d=1", "-f", "lavfi", "-i", "color=s=64x64:d=1", "-map", "0",
                           "-map", "1", "-c:a", "flac", "-c:v", "mjpeg", "-frames:v", "1",
                           "-disposition:v", "attached_pic", "cover.flac"}
            << false << 0 << QStringList{"Duration: 00:00:01"};
    }

    void streamsOfAFilmAreListed()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, film);
        QFETCH(int, mainStream);
        QFETCH(QStringList, tail);
        QProcess ffmpeg;
        // The last argument is the bare output name; it is taken off and put back as a path in the
        // temporary folder.
        ffmpeg.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + args.mid(0, args.size() - 1) +
                                   QStringList{m_dir.filePath(args.last())});
        QVERIFY2(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().constData());
        const std::optional<MediaFacts> facts = ReadMediaFacts(m_dir.filePath(args.last()));
        // A failed check returns here, before the empty optional would be dereferenced below.
        QVERIFY(facts);
        QCOMPARE(facts->video, film);
        QCOMPARE(facts->mainStream, mainStream);
        // As long as no track has been chosen, the stream to be encoded is the main one.
        QCOMPARE(facts->encodedStream, mainStream);
        const QStringList lines = MediaInfoText(*facts).split("\r\n");
        // Only the end of the hint is compared, so a row need not repeat the lines above it.
        QCOMPARE(lines.mid(lines.size() - tail.size()), tail);
    }

    // Another track chosen: the lines above the list describe it, and the mark moves to it.
    void aChosenTrackIsDescribed_data()
    {
        QTest::addColumn<int>("track");
        QTest::addColumn<QString>("hint");
        // %1 and %2 take the marks of the two tracks. The numbers 1 and 3 leave a gap on purpose
        // of the test: a track is chosen by its stream number, not by its place in the list.
        const QString list = "Audio tracks: 2 (● is encoded)\r\n%1 1: DTS, channels: 6 (5.1(side)), 48000 Hz\r\n"
                             "%2 3: deu, “Kommentar”, AAC, channels: 2 (stereo), 44100 Hz";
        QTest::newRow("the main one") << 1
            << "Format: Matroska / WebM, DTS\r\nChannels: 6 (5.1(side))\r\nSampling rate: 48000 Hz\r\n"
               "Sample size: 24 bits\r\nDuration: 2:02:03\r\n" + list.arg("●", "○");
        // This stream's sample size is 0, meaning unknown, so its line is left out.
        QTest::newRow("the commentary") << 3
            << "Format: Matroska / WebM, AAC\r\nChannels: 2 (stereo)\r\nSampling rate: 44100 Hz\r\n"
               "Duration: 2:02:03\r\n" + list.arg("○", "●");
        // Stream 0 is not among the audio streams, so the description stays with the main one.
        QTest::newRow("the video's number: no audio stream") << 0
            << "Format: Matroska / WebM, DTS\r\nChannels: 6 (5.1(side))\r\nSampling rate: 48000 Hz\r\n"
               "Sample size: 24 bits\r\nDuration: 2:02:03\r\n" + list.arg("●", "○");
    }

    void aChosenTrackIsDescribed()
    {
        QFETCH(int, track);
        QFETCH(QString, hint);
        MediaFacts facts;
        facts.container = "Matroska / WebM";
        // This is 2 hours, 2 minutes and 2.5 seconds; the expected 2:02:03 shows that the half
        // second is rounded up.
        facts.seconds = 7322.5;
        facts.video = true;
        // Filled by position: stream number, language, title, codec, channels, layout, rate and
        // sample size. The empty language and title of the first stream leave no gap in its line.
        facts.streams = {{1, "", "", "DTS", 6, "5.1(side)", 48000, 24}, {3, "deu", "Kommentar", "AAC", 2, "stereo", 44100, 0}};
        facts.audioStreams = 2;
        facts.mainStream = 1;
        // Track 1 is chosen first, so the second choice starts from facts already set for another
        // track. Nothing of that may linger: going from 1 to 3, the 24-bit sample size has to
        // vanish.
        QCOMPARE(MediaInfoText(ForTrack(ForTrack(facts, 1), track)), hint);
    }

    void unreadableFilesGiveNoHint_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text named .flac") << QByteArray("Notes about a concert, not a recording of it.\n");
        QTest::newRow("empty file") << QByteArray();
    }

    void unreadableFilesGiveNoHint()
    {
        QFETCH(QByteArray, content);
        // The row's name goes into the file name, so each row has its own file.
        const QString path = m_dir.filePath(QString("bad-%1.flac").arg(QTest::currentDataTag()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Writes are buffered, so the file must be closed before the hint is read, or the text
        // might not be on disk yet.
        file.close();
        QCOMPARE(MediaInfoHint(path), QString());
        QCOMPARE(MediaInfoHint(m_dir.filePath("missing.mkv")), QString());
    }

    // The file is sound and can be opened, but without an audio stream the hint stays empty, just
    // as for an unreadable file.
    void videoOnlyGivesNoHint()
    {
        const QString path = m_dir.filePath("v.mkv");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=s=64x48:r=10:d=1",
                                "-c:v", "mpeg4", path});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        QCOMPARE(MediaInfoHint(path), QString());
    }
};

QTEST_GUILESS_MAIN(TestMediaInfoHint)
#include "tst_mediainfohint.moc"
