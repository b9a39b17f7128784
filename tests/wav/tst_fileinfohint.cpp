// The four-line hint for a list entry, and the formatting of its duration.
#include "wav/WAVfile.h"
#include "wav/fileinfohint.h"
#include "wavbytes.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

QString Lines(const QString& channels, const QString& bitrate, const QString& rate, const QString& duration)
{
    return channels + QStringLiteral("\r\n") + bitrate + QStringLiteral("\r\n") + rate
        + QStringLiteral("\r\n") + duration;
}

// A file whose data chunk holds the given number of sample frames.
QByteArray Frames(quint32 frames, quint32 samplesPerSec, quint32 avgBytesPerSec, quint16 channels = 2)
{
    WavFront f;
    f.channels = channels;
    f.blockAlign = 1;
    f.samplesPerSec = samplesPerSec;
    f.avgBytesPerSec = avgBytesPerSec;
    return UsualHeader(frames, f);
}

} // namespace

class TestFileInfoHint : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_files = 0;

    QString Write(const QByteArray& content, const QString& name = QString())
    {
        const QString path = m_dir.filePath(name.isEmpty() ? QStringLiteral("f%1.wav").arg(++m_files) : name);
        if (!WriteFile(path, content))
            qFatal("cannot write fixture %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void twoDigits_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0u << "00";
        QTest::newRow("7") << 7u << "07";
        QTest::newRow("9") << 9u << "09";
        QTest::newRow("10") << 10u << "10";
        QTest::newRow("59") << 59u << "59";
        QTest::newRow("100") << 100u << "100";
        QTest::newRow("largest unsigned") << 4294967295u << "4294967295";
    }

    void twoDigits()
    {
        QFETCH(quint32, value);
        QFETCH(QString, text);
        QCOMPARE(TwoDigits(value), text);
    }

    void formatDuration_data()
    {
        QTest::addColumn<qint32>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "00:00:00";
        QTest::newRow("59") << 59 << "00:00:59";
        QTest::newRow("205") << 205 << "00:03:25";
        QTest::newRow("3599") << 3599 << "00:59:59";
        QTest::newRow("one hour") << 3600 << "1:00:00";
        QTest::newRow("ten hours") << 36000 << "10:00:00";
        QTest::newRow("last second of a day") << 86399 << "23:59:59";
        QTest::newRow("one day") << 86400 << "00:00:00";
        QTest::newRow("a day and 1:01:01") << 90061 << "1:01:01";
        QTest::newRow("largest signed") << 2147483647 << "3:14:07";
    }

    void formatDuration()
    {
        QFETCH(qint32, seconds);
        QFETCH(QString, text);
        QCOMPARE(FormatDuration(seconds), text);
    }

    void hint_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("hint");

        const QString stereo = QStringLiteral("Channels: 2");
        const QString cd = QStringLiteral("Bitrate: 1411 kbps");
        const QString at44k = QStringLiteral("Sampling-Rate: 44100 hz");
        const QString k8 = QStringLiteral("Bitrate: 8 kbps");
        const QString at1k = QStringLiteral("Sampling-Rate: 1000 hz");
        const QString at1 = QStringLiteral("Sampling-Rate: 1 hz");
        const QString zero = QStringLiteral("Bitrate: 0 kbps");

        QTest::newRow("205.4-second stereo file")
            << UsualHeader(36232560) << Lines(stereo, cd, at44k, "Duration: 00:03:25");

        {
            // The LIST chunk that ffmpeg writes between "fmt " and the audio.
            WavFront f;
            f.riffSize = 36 + 34 + 8 + 36232560;
            const QByteArray info = QByteArray("INFOISFT") + Le32(14) + QByteArray("Lavf59.27.100\0", 14);
            QTest::newRow("205.4-second stereo file with a LIST chunk")
                << f.bytes() + Chunk("LIST", 26) + info + Chunk("data", 36232560)
                << Lines(stereo, cd, at44k, "Duration: 00:03:25");
        }

        const auto byteRate = [](quint32 bytes) { return Frames(44100, 44100, bytes); };
        QTest::newRow("176400 bytes per second") << byteRate(176400) << Lines(stereo, cd, at44k, "Duration: 00:00:01");
        QTest::newRow("192000 bytes per second") << byteRate(192000) << Lines(stereo, "Bitrate: 1536 kbps", at44k, "Duration: 00:00:01");
        QTest::newRow("999 bytes per second") << byteRate(999) << Lines(stereo, "Bitrate: 7 kbps", at44k, "Duration: 00:00:01");
        QTest::newRow("124 bytes per second") << byteRate(124) << Lines(stereo, zero, at44k, "Duration: 00:00:01");
        // 537000000 * 8 wraps past 2^32 to 1032704.
        QTest::newRow("bit rate beyond 32 bits") << byteRate(537000000) << Lines(stereo, "Bitrate: 1032 kbps", at44k, "Duration: 00:00:01");
        QTest::newRow("largest byte rate") << byteRate(4294967295u) << Lines(stereo, "Bitrate: 4294967 kbps", at44k, "Duration: 00:00:01");

        QTest::newRow("0.4 seconds") << Frames(400, 1000, 1000) << Lines(stereo, k8, at1k, "Duration: 00:00:00");
        QTest::newRow("0.5 seconds") << Frames(500, 1000, 1000) << Lines(stereo, k8, at1k, "Duration: 00:00:01");
        QTest::newRow("59.5 seconds") << Frames(59500, 1000, 1000) << Lines(stereo, k8, at1k, "Duration: 00:01:00");
        QTest::newRow("2.5 seconds") << Frames(2500, 1000, 1000) << Lines(stereo, k8, at1k, "Duration: 00:00:03");
        QTest::newRow("0.4999999 seconds")
            << Frames(4999999, 10000000, 1000) << Lines(stereo, k8, "Sampling-Rate: 10000000 hz", "Duration: 00:00:00");
        QTest::newRow("24 hours") << Frames(86400, 1, 0) << Lines(stereo, zero, at1, "Duration: 00:00:00");
        QTest::newRow("25 hours") << Frames(90000, 1, 0) << Lines(stereo, zero, at1, "Duration: 1:00:00");
        // Longer than a signed 32-bit count of seconds: the days are dropped as for any other.
        QTest::newRow("2^31 seconds") << Frames(2147483648u, 1, 0) << Lines(stereo, zero, at1, "Duration: 3:14:08");
        QTest::newRow("2^32 - 1 seconds") << Frames(4294967295u, 1, 0) << Lines(stereo, zero, at1, "Duration: 6:28:15");
        {
            WavFront f;
            f.riffSize = 0xFFFFFFF7; // declares 2^32 - 1 bytes, 44 of them header
            f.avgBytesPerSec = 1;
            QTest::newRow("2^32 - 45 seconds by byte rate")
                << f.bytes() << Lines(stereo, zero, at44k, "Duration: 6:27:31");
        }
        {
            WavFront f;
            f.riffSize = 1764036;
            QTest::newRow("no data size: duration by byte rate") << f.bytes() << Lines(stereo, cd, at44k, "Duration: 00:00:10");
            f.blockAlign = 0;
            QTest::newRow("block align 0: duration by byte rate")
                << UsualHeader(1764000, f) << Lines(stereo, cd, at44k, "Duration: 00:00:10");
        }

        const auto channels = [](quint16 n) { return Frames(44100, 44100, 176400, n); };
        QTest::newRow("mono") << channels(1) << Lines("Channel: 1", cd, at44k, "Duration: 00:00:01");
        QTest::newRow("3 channels") << channels(3) << Lines("Channels: 3", cd, at44k, "Duration: 00:00:01");
        QTest::newRow("4 channels") << channels(4) << Lines("Channels: 4", cd, at44k, "Duration: 00:00:01");
        QTest::newRow("6 channels") << channels(6) << Lines("Channels: 6", cd, at44k, "Duration: 00:00:01");
        QTest::newRow("255 channels") << channels(255) << Lines("Channels: 255", cd, at44k, "Duration: 00:00:01");
        QTest::newRow("256 channels") << channels(256) << Lines("Channels: Unknown", cd, at44k, "Duration: 00:00:01");
        QTest::newRow("264 channels") << channels(264) << Lines("Channels: 8", cd, at44k, "Duration: 00:00:01");

        QTest::newRow("0 channels") << channels(0) << QString();
        QTest::newRow("not RIFF") << QByteArray(64, 'x') << QString();
        QTest::newRow("20-byte file") << UsualHeader(8).left(20) << QString();
        QTest::newRow("empty file") << QByteArray() << QString();
        QTest::newRow("42-byte file") << UsualHeader(8).left(42) << QString();
    }

    void hint()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, hint);
        TWAVfile wav;
        QCOMPARE(FileInfoHint(wav, Write(content)), hint);
    }

    void hintForMissingFileIsEmpty()
    {
        TWAVfile wav;
        QCOMPARE(FileInfoHint(wav, m_dir.filePath(QStringLiteral("missing.wav"))), QString());
        QCOMPARE(FileInfoHint(wav, m_dir.path()), QString());
    }

    void nonAsciiFileName()
    {
        const QString path = Write(UsualHeader(36232560), QStringLiteral("Песня №1 — é.wav"));
        TWAVfile wav;
        QCOMPARE(FileInfoHint(wav, path),
                 Lines("Channels: 2", "Bitrate: 1411 kbps", "Sampling-Rate: 44100 hz", "Duration: 00:03:25"));
    }

    // One reader serves every entry: each hint describes only the file just read.
    void readerReusedAcrossFiles()
    {
        const QString valid = Write(UsualHeader(36232560));
        const QString mono = Write(Frames(1000, 1000, 1000, 1));
        const QString invalid = Write(QByteArray(64, 'x'));
        const QString stereoHint = Lines("Channels: 2", "Bitrate: 1411 kbps", "Sampling-Rate: 44100 hz", "Duration: 00:03:25");
        TWAVfile wav;
        QCOMPARE(FileInfoHint(wav, valid), stereoHint);
        QCOMPARE(FileInfoHint(wav, invalid), QString());
        QVERIFY(!wav.HeaderValid());
        QCOMPARE(FileInfoHint(wav, valid), stereoHint);
        QCOMPARE(FileInfoHint(wav, mono), Lines("Channel: 1", "Bitrate: 8 kbps", "Sampling-Rate: 1000 hz", "Duration: 00:00:01"));
        QCOMPARE(wav.FileName(), mono.toLocal8Bit());
    }
};

QTEST_GUILESS_MAIN(TestFileInfoHint)
#include "tst_fileinfohint.moc"
