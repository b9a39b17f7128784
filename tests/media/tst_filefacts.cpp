// What the list's hint says of a listed file: its facts, and for a file the encoder cannot
// read, why, whatever its kind; a pipe or a folder is never opened as a file.
#include "media/filefacts.h"
#include "../wav/wavbytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/stat.h>

namespace {

const QString CannotBeEncoded = QStringLiteral("Cannot be encoded: ");

} // namespace

class TestFileFacts : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    bool ffmpeg(const QStringList& args)
    {
        QProcess process;
        process.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + args);
        return process.waitForFinished(60000) && process.exitCode() == 0;
    }

    // Half a second of a 48 kHz tone in the given container.
    QString tone(const QString& name, const QStringList& format)
    {
        const QString path = m_dir.filePath(name);
        return ffmpeg(QStringList{"-f", "lavfi", "-i", "sine=f=440:r=48000:d=0.5"} + format + QStringList{path})
                   ? path
                   : QString();
    }

    // Replaces the bytes at `at` in the file.
    static bool patch(const QString& path, qint64 at, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) && file.seek(at) && file.write(bytes) == bytes.size();
    }

    // A file whose header declares the given rate where the encoder's readers find it.
    QString withRate(const QString& kind, qint64 rate)
    {
        const QString name = QString("rate-%1-%2.%3").arg(kind).arg(rate).arg(kind);
        if (kind == "wav") {
            WavFront front;
            front.samplesPerSec = quint32(rate);
            const QString path = m_dir.filePath(name);
            return WriteFile(path, UsualHeader(40000, front) + QByteArray(40000, '\0')) ? path : QString();
        }
        if (kind == "w64") {
            // After the riff and wave GUIDs and the fmt chunk's GUID and size: the format tag,
            // the channel count, then the rate.
            const QString path = tone(name, {"-f", "w64"});
            return !path.isEmpty() && patch(path, 64 + 4, Le32(quint32(rate))) ? path : QString();
        }
        // CAF: after "caff", version and flags, the desc chunk's type and size, the rate as a
        // big-endian double.
        const QString path = tone(name, {"-f", "caf"});
        QByteArray value(8, '\0');
        qToBigEndian(double(rate), value.data());
        return !path.isEmpty() && patch(path, 20, value) ? path : QString();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void unreadableFilesSayWhy_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");

        const auto write = [this](const QString& name, const QByteArray& content) {
            const QString path = m_dir.filePath(name);
            if (!WriteFile(path, content))
                qFatal("cannot write %s", qPrintable(path));
            return path;
        };
        QTest::newRow("empty .wav") << write("empty.wav", {}) << "the file is empty";
        QTest::newRow("empty .flac") << write("empty.flac", {}) << "the file is empty";
        QTest::newRow("text named .wav")
            << write("notes.wav", QByteArray("Notes about a concert, not a recording of it.\n").repeated(4))
            << "this is no WAV file: its RIFF/WAVE header is missing or damaged";
        QTest::newRow("text named .mp3")
            << write("notes.mp3", QByteArray("Notes about a concert, not a recording of it.\n").repeated(40))
            << "the file's format is not one FFmpeg knows";
        QTest::newRow("missing") << m_dir.filePath("missing.ogg") << "the file is not there (moved, renamed or deleted?)";
        QTest::newRow("folder named .flac") << [this] {
            const QString path = m_dir.filePath("folder.flac");
            QDir().mkpath(path);
            return path;
        }() << "this is a folder, not a file";
        for (const char* name : {"pipe.flac", "pipe.wav"}) {
            const QString path = m_dir.filePath(name);
            if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
                qFatal("cannot make a pipe");
            QTest::newRow(name) << path << "this is not a regular file but a pipe or a device";
        }
        const QString video = m_dir.filePath("video.mkv");
        if (!ffmpeg({"-f", "lavfi", "-i", "color=s=64x48:r=10:d=1", "-c:v", "mpeg4", video}))
            qFatal("ffmpeg cannot make the video");
        QTest::newRow("video-only .mkv") << video << "the file holds no audio stream";
    }

    // Each says why, and alone: there are no facts to tell.
    void unreadableFilesSayWhy()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QElapsedTimer clock;
        clock.start();
        const TFileFacts facts = ReadFileFacts(path);
        QVERIFY2(clock.elapsed() < 5000, "the read waited for the file"); // a pipe would wait for ever
        QVERIFY(!facts.Encodable());
        QCOMPARE(FileFactsText(facts), CannotBeEncoded + reason);
    }

    // The rule of the encoder's WAV reader holds for every kind: the facts, then the reason.
    void ratesTheEncoderRefuses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<bool>("refused");
        QTest::newRow("W64 at 738245504 Hz") << "w64" << qint64(738245504) << true;
        QTest::newRow("CAF at 2 GHz") << "caf" << qint64(2000000000) << true;
        QTest::newRow("CAF at 1 MHz") << "caf" << qint64(1000000) << true;
        QTest::newRow("CAF at 768 kHz") << "caf" << qint64(768000) << false;
        QTest::newRow("WAV at 1 MHz") << "wav" << qint64(1000000) << true;
        QTest::newRow("WAV at 999 Hz") << "wav" << qint64(999) << true;
        QTest::newRow("WAV at 1 kHz") << "wav" << qint64(1000) << false;
    }

    void ratesTheEncoderRefuses()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, rate);
        QFETCH(bool, refused);
        const QString path = withRate(kind, rate);
        QVERIFY2(!path.isEmpty(), "cannot make the file");
        const TFileFacts facts = ReadFileFacts(path);
        QCOMPARE(facts.SampleRate(), quint32(rate));
        const QStringList lines = FileFactsText(facts).split("\r\n");
        QVERIFY2(lines.size() >= 4, qPrintable(lines.join(" / ")));
        const QString reason =
            CannotBeEncoded + QString("the sample rate of %1 Hz lies outside the 1 to 768 kHz of audio").arg(rate);
        QCOMPARE(facts.Encodable(), !refused);
        QCOMPARE(lines.back() == reason, refused);
    }

    // A WAV the header reader describes but the encoder does not read keeps its lines.
    void wavTheEncoderRefusesKeepsItsLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        WavFront adpcm;
        adpcm.formatTag = 2;
        adpcm.bitsPerSample = 4;
        QTest::newRow("ADPCM") << UsualHeader(8192, adpcm) + QByteArray(8192, '\0')
                               << "the samples are not in a PCM format the encoder reads "
                                  "(8 to 32-bit integer, 32 or 64-bit float)";
        QTest::newRow("no data chunk") << WavFront().bytes() + Chunk("LIST", 4) + "INFO"
                                       << "the WAV file has no data chunk, so no audio";
        WavFront misaligned;
        misaligned.blockAlign = 6;
        QTest::newRow("block align 6 for 16-bit stereo")
            << UsualHeader(6000, misaligned) + QByteArray(6000, '\0')
            << "the WAV file's block alignment does not fit its channels and sample size";
    }

    void wavTheEncoderRefusesKeepsItsLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(QString("refused-%1.wav").arg(QTest::currentDataTag()));
        QVERIFY(WriteFile(path, content));
        const QStringList lines = FileFactsText(ReadFileFacts(path)).split("\r\n");
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.front(), QStringLiteral("Channels: 2"));
        QCOMPARE(lines.back(), CannotBeEncoded + reason);
    }

    // The encoder reads RF64 as a WAV; the header reader does not know it, libavformat does.
    void rf64IsDescribed()
    {
        const QString path = tone("long.wav", {"-c:a", "pcm_s24le", "-rf64", "always"});
        QVERIFY(!path.isEmpty());
        const TFileFacts facts = ReadFileFacts(path);
        QVERIFY(facts.Encodable());
        QVERIFY2(FileFactsText(facts).contains("Sampling rate: 48000 Hz"), qPrintable(FileFactsText(facts)));
    }
};

QTEST_GUILESS_MAIN(TestFileFacts)
#include "tst_filefacts.moc"
