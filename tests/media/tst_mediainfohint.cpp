// The list's hint for audio and video files that are not WAV, read from files ffmpeg makes.
#include "media/mediainfohint.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestMediaInfoHint : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A file of `seconds` of a tone in `layout`, made by ffmpeg with the given codec switches.
    QString make(const QString& name, const QString& layout, double seconds, const QStringList& codec,
                 bool withVideo)
    {
        const QString path = m_dir.filePath(name);
        QStringList args{"-nostdin", "-v", "error", "-y"};
        if (withVideo)
            args << "-f" << "lavfi" << "-i" << "color=s=64x48:r=10:d=" + QString::number(seconds);
        args << "-f" << "lavfi" << "-i"
             << QString("sine=f=440:r=48000:d=%1,aformat=channel_layouts=%2").arg(seconds).arg(layout);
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

        QTest::newRow("FLAC 24-bit 5.1")
            << "a.flac" << "5.1(side)" << 65.4 << QStringList{"-c:a", "flac", "-sample_fmt", "s32"} << false
            << "Format: raw FLAC, FLAC (Free Lossless Audio Codec)\r\nChannels: 6 (5.1(side))\r\n"
               "Sampling rate: 48000 Hz\r\nSample size: 24 bits\r\nDuration: 00:01:05";
        QTest::newRow("MP3 mono: no sample size")
            << "b.mp3" << "mono" << 3.0 << QStringList{"-c:a", "libmp3lame"} << false
            << "Format: MP2/3 (MPEG audio layer 2/3), MP3 (MPEG audio layer 3)\r\nChannels: 1 (mono)\r\n"
               "Sampling rate: 48000 Hz\r\nDuration: 00:00:03";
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
        QVERIFY2(!path.isEmpty(), "ffmpeg cannot make the file");
        QCOMPARE(MediaInfoHint(path), hint);
    }

    void severalAudioStreamsAreCounted()
    {
        MediaFacts facts;
        facts.container = "Matroska / WebM";
        facts.codec = "TrueHD";
        facts.channels = 8;
        facts.layout = "7.1";
        facts.sampleRate = 48000;
        facts.bitsPerSample = 24;
        facts.seconds = 7322.5;
        facts.audioStreams = 3;
        QCOMPARE(MediaInfoText(facts),
                 QString("Format: Matroska / WebM, TrueHD\r\nChannels: 8 (7.1)\r\nSampling rate: 48000 Hz\r\n"
                         "Sample size: 24 bits\r\nDuration: 2:02:03\r\nAudio streams: 3 (the one described is encoded)"));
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
        const QString path = m_dir.filePath(QString("bad-%1.flac").arg(QTest::currentDataTag()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QCOMPARE(MediaInfoHint(path), QString());
        QCOMPARE(MediaInfoHint(m_dir.filePath("missing.mkv")), QString());
    }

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
