// The WAV header reader on fixtures written into a temporary folder.
#include "wav/WAVfile.h"
#include "wav/riffchunks.h"
#include "wavbytes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Expected {
    bool read;
    bool valid;
    quint8 channels;
    quint32 sampleFrames;
    quint32 dataOffset;
    quint32 riffFileSize;
    double duration;
    QByteArray kind;
    int reads = 2; // at most: the front, then one chunk header after another
};

const Expected Unreadable{false, false, 0, 0, 0, 0, 0.0, "Unknown"};
const Expected NotWave{true, false, 0, 0, 0, 0, 0.0, "Unknown"};

} // namespace

Q_DECLARE_METATYPE(Expected)

class TestWavFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_files = 0;

    QString NewPath() { return m_dir.filePath(QStringLiteral("f%1.wav").arg(++m_files)); }

    QByteArray Write(const QByteArray& content)
    {
        const QString path = NewPath();
        if (!WriteFile(path, content))
            qFatal("cannot write fixture %s", qPrintable(path));
        return QFile::encodeName(path);
    }

    // Reads and checks that nothing beyond the headers was touched: the 36-byte front, then
    // 8-byte chunk headers, in at most maxReads reads.
    bool ReadCounted(TWAVfile& wav, const QByteArray& name, int maxReads = 2)
    {
        const ReadMeter meter;
        const bool result = wav.ReadHeader(name);
        const ReadMeter::Reads reads = meter.since();
        if (reads.bytes > 36 + 8 * (maxReads - 1) || reads.calls > maxReads)
            qFatal("reading %s took %lld bytes in %lld reads", name.constData(), reads.bytes, reads.calls);
        return result;
    }

    static void CheckCleared(const TWAVfile& wav)
    {
        QVERIFY(!wav.HeaderValid());
        QCOMPARE(wav.FmtChunkSize(), 0u);
        QCOMPARE(wav.FormatTag(), quint16(0));
        QCOMPARE(wav.Channels(), quint8(0));
        QCOMPARE(wav.SamplesPerSec(), 0u);
        QCOMPARE(wav.AvgBytesPerSec(), 0u);
        QCOMPARE(wav.BlockAlign(), quint16(0));
        QCOMPARE(wav.BitsPerSample(), quint8(0));
        QCOMPARE(wav.SampleFrames(), 0u);
        QCOMPARE(wav.DataOffset(), 0u);
        QCOMPARE(wav.RiffFileSize(), 0u);
        QVERIFY(wav.FileName().isEmpty());
        QCOMPARE(wav.DurationSeconds(), 0.0);
        QCOMPARE(wav.ChannelKindText(), QByteArray("Unknown"));
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void newReaderIsCleared()
    {
        TWAVfile wav;
        CheckCleared(wav);
    }

    void header_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Expected>("expected");

        const auto front = [](auto change) {
            WavFront f;
            change(f);
            return f;
        };
        const WavFront stereo;
        const QByteArray pcmData = Chunk("data", 1764000);

        QTest::newRow("usual 44-byte header")
            << UsualHeader(1764000) << Expected{true, true, 2, 441000, 44, 1764044, 10.0, "Stereo"};
        QTest::newRow("usual header followed by audio")
            << UsualHeader(1764000) + QByteArray(4000, '\x7f')
            << Expected{true, true, 2, 441000, 44, 1764044, 10.0, "Stereo"};
        QTest::newRow("fmt chunk of 18 bytes")
            << front([](WavFront& f) { f.fmtSize = 18; f.riffSize = 1764038; }).bytes()
                   + Le16(0) + pcmData
            << Expected{true, true, 2, 441000, 46, 1764046, 10.0, "Stereo"};
        QTest::newRow("fmt chunk of 40 bytes, extensible format")
            << front([](WavFront& f) { f.fmtSize = 40; f.formatTag = 0xFFFE; f.riffSize = 1764060; }).bytes()
                   + QByteArray(24, '\x01') + pcmData
            << Expected{true, true, 2, 441000, 68, 1764068, 10.0, "Stereo"};
        // Chunks between "fmt " and the audio are skipped by their headers alone.
        const WavFront withChunks = front([](WavFront& f) { f.riffSize = 1764100; });
        const auto junk = [](int count) {
            QByteArray chunks;
            for (int i = 0; i < count; ++i)
                chunks += Chunk("JUNK", 2) + "jj";
            return chunks;
        };
        QTest::newRow("LIST chunk before data")
            << withChunks.bytes() + Chunk("LIST", 26) + QByteArray(26, 'i') + pcmData
            << Expected{true, true, 2, 441000, 44, 1764108, 10.0, "Stereo", 3};
        QTest::newRow("LIST of odd size, its pad byte, fact and bext before data")
            << withChunks.bytes() + Chunk("LIST", 25) + QByteArray(25, 'i') + '\0' + Chunk("fact", 4) + Le32(441000)
                   + Chunk("bext", 6) + QByteArray(6, 'b') + pcmData
            << Expected{true, true, 2, 441000, 44, 1764108, 10.0, "Stereo", 5};
        QTest::newRow("data as the 16th chunk after fmt")
            << withChunks.bytes() + junk(15) + pcmData << Expected{true, true, 2, 441000, 44, 1764108, 10.0, "Stereo", 17};
        // Without a data chunk in reach, the size of the chunk after "fmt " stands.
        QTest::newRow("data as the 17th chunk after fmt")
            << withChunks.bytes() + junk(16) + pcmData
            << Expected{true, true, 2, 0, 44, 1764108, 1764064 / 176400.0, "Stereo", 17};
        QTest::newRow("LIST and no data chunk")
            << withChunks.bytes() + Chunk("LIST", 26) + QByteArray(26, 'i')
            << Expected{true, true, 2, 6, 44, 1764108, 6 / 44100.0, "Stereo", 2};
        QTest::newRow("data header cut by the end of the file")
            << withChunks.bytes() + Chunk("LIST", 4) + "INFO" + QByteArray("data\x10\x10\x10", 7)
            << Expected{true, true, 2, 1, 44, 1764108, 1 / 44100.0, "Stereo", 2};
        QTest::newRow("JUNK longer than the file")
            << withChunks.bytes() + Chunk("JUNK", 0xFFFFFFF0) + pcmData
            << Expected{true, true, 2, 0x3FFFFFFC, 44, 1764108, 0x3FFFFFFC / 44100.0, "Stereo", 2};
        QTest::newRow("compressed format tag")
            << UsualHeader(1764000, front([](WavFront& f) { f.formatTag = 0x55; }))
            << Expected{true, true, 2, 441000, 44, 1764044, 10.0, "Stereo"};

        // Too short to hold the data size: the duration comes from the declared RIFF size.
        const QByteArray noData = front([](WavFront& f) { f.riffSize = 1764036; }).bytes();
        const Expected byByteRate{true, true, 2, 0, 44, 1764044, 10.0, "Stereo"};
        QTest::newRow("36-byte file") << noData << byByteRate;
        QTest::newRow("38-byte file") << noData + "da" << byByteRate;
        QTest::newRow("40-byte file") << noData + "data" << byByteRate;
        QTest::newRow("41-byte file") << noData + "data" + "\x10" << Unreadable;
        QTest::newRow("42-byte file") << noData + "data" + "\x10\x10" << Unreadable;
        QTest::newRow("43-byte file") << noData + "data" + "\x10\x10\x10" << Unreadable;
        QTest::newRow("35-byte file") << noData.left(35) << Unreadable;
        QTest::newRow("empty file") << QByteArray() << Unreadable;

        QTest::newRow("riff in lower case") << UsualHeader(8, front([](WavFront& f) { f.riffId = "riff"; })) << NotWave;
        QTest::newRow("RIFX") << UsualHeader(8, front([](WavFront& f) { f.riffId = "RIFX"; })) << NotWave;
        QTest::newRow("wave in lower case") << UsualHeader(8, front([](WavFront& f) { f.waveId = "wave"; })) << NotWave;
        QTest::newRow("AVI form") << UsualHeader(8, front([](WavFront& f) { f.waveId = "AVI "; })) << NotWave;
        QTest::newRow("fmt without its blank") << UsualHeader(8, front([](WavFront& f) { f.fmtId = QByteArray("fmt\0", 4); })) << NotWave;
        QTest::newRow("FMT in upper case") << UsualHeader(8, front([](WavFront& f) { f.fmtId = "FMT "; })) << NotWave;
        QTest::newRow("all zero bytes") << QByteArray(44, '\0') << NotWave;

        const auto channels = [&](quint16 n) {
            return UsualHeader(40000, front([n](WavFront& f) { f.channels = n; f.blockAlign = 4; }));
        };
        QTest::newRow("0 channels") << channels(0) << NotWave;
        QTest::newRow("1 channel") << channels(1) << Expected{true, true, 1, 10000, 44, 40044, 10000 / 44100.0, "Mono"};
        QTest::newRow("2 channels") << channels(2) << Expected{true, true, 2, 10000, 44, 40044, 10000 / 44100.0, "Stereo"};
        QTest::newRow("3 channels") << channels(3) << Expected{true, true, 3, 10000, 44, 40044, 10000 / 44100.0, "Multichannel"};
        QTest::newRow("255 channels") << channels(255) << Expected{true, true, 255, 10000, 44, 40044, 10000 / 44100.0, "Multichannel"};
        QTest::newRow("256 channels") << channels(256) << Expected{true, true, 0, 10000, 44, 40044, 10000 / 44100.0, "Unknown"};
        QTest::newRow("259 channels") << channels(259) << Expected{true, true, 3, 10000, 44, 40044, 10000 / 44100.0, "Multichannel"};

        QTest::newRow("RIFF size 0")
            << front([](WavFront& f) { f.riffSize = 0; }).bytes() + pcmData
            << Expected{true, true, 2, 441000, 8, 8, 10.0, "Stereo"};
        QTest::newRow("RIFF size 0 without data size")
            << front([](WavFront& f) { f.riffSize = 0; }).bytes()
            << Expected{true, true, 2, 0, 8, 8, 0.0, "Stereo"};
        QTest::newRow("RIFF size wrapping to 0")
            << front([](WavFront& f) { f.riffSize = 0xFFFFFFF8; }).bytes() + pcmData
            << Expected{true, true, 2, 441000, 0, 0, 10.0, "Stereo"};
        QTest::newRow("SamplesPerSec 0")
            << UsualHeader(1764000, front([](WavFront& f) { f.samplesPerSec = 0; }))
            << Expected{true, true, 2, 441000, 44, 1764044, 0.0, "Stereo"};
        QTest::newRow("AvgBytesPerSec 0 without data size")
            << front([](WavFront& f) { f.riffSize = 1764036; f.avgBytesPerSec = 0; }).bytes()
            << Expected{true, true, 2, 0, 44, 1764044, 0.0, "Stereo"};
        QTest::newRow("AvgBytesPerSec 0 with data size")
            << UsualHeader(1764000, front([](WavFront& f) { f.avgBytesPerSec = 0; }))
            << Expected{true, true, 2, 441000, 44, 1764044, 10.0, "Stereo"};
        QTest::newRow("block align 0 falls back to byte rate")
            << UsualHeader(1764000, front([](WavFront& f) { f.blockAlign = 0; }))
            << Expected{true, true, 2, 0, 44, 1764044, 10.0, "Stereo"};
        QTest::newRow("block align and AvgBytesPerSec 0")
            << UsualHeader(1764000, front([](WavFront& f) { f.blockAlign = 0; f.avgBytesPerSec = 0; }))
            << Expected{true, true, 2, 0, 44, 1764044, 0.0, "Stereo"};
        QTest::newRow("remainder of the data size dropped")
            << UsualHeader(1764003) << Expected{true, true, 2, 441000, 44, 1764047, 10.0, "Stereo"};
        // fmt size + 24 wraps to offset 0: the data size is read from "RIFF" itself.
        QTest::newRow("fmt size wrapping to offset 0")
            << front([](WavFront& f) { f.fmtSize = 0xFFFFFFE8; f.riffSize = 1764036; }).bytes() + pcmData
            << Expected{true, true, 2, 0x46464952u / 4, 4, 1764044, (0x46464952u / 4) / 44100.0, "Stereo"};
        QTest::newRow("fmt size beyond the file")
            << front([](WavFront& f) { f.fmtSize = 1000; f.riffSize = 1764036 + 1000; }).bytes() + pcmData
            << Expected{true, true, 2, 0, 1028, 1765044, 1764016 / 176400.0, "Stereo"};
    }

    void header()
    {
        QFETCH(QByteArray, content);
        QFETCH(Expected, expected);
        const QByteArray name = Write(content);

        TWAVfile wav;
        QCOMPARE(ReadCounted(wav, name, expected.reads), expected.read);
        if (!expected.valid) {
            CheckCleared(wav);
            return;
        }
        QVERIFY(wav.HeaderValid());
        QCOMPARE(wav.Channels(), expected.channels);
        QCOMPARE(wav.SampleFrames(), expected.sampleFrames);
        QCOMPARE(wav.DataOffset(), expected.dataOffset);
        QCOMPARE(wav.RiffFileSize(), expected.riffFileSize);
        QCOMPARE(wav.DurationSeconds(), expected.duration);
        QCOMPARE(wav.ChannelKindText(), expected.kind);
        QCOMPARE(wav.FileName(), name);
    }

    // Each field from its own offset, the 16-bit channel count and sample width cut to their low byte.
    void fieldsFromTheirOffsets()
    {
        WavFront f;
        f.fmtSize = 16;
        f.formatTag = 0xFFFE;
        f.channels = 0x0106;
        f.samplesPerSec = 0x00017700;
        f.avgBytesPerSec = 0x12345678;
        f.blockAlign = 0x0A0B;
        f.bitsPerSample = 0x0118;
        f.riffSize = 0x00C0FFEE;
        const QByteArray name = Write(f.bytes() + Chunk("data", 0x0A0B * 7 + 5));

        TWAVfile wav;
        QVERIFY(ReadCounted(wav, name));
        QVERIFY(wav.HeaderValid());
        QCOMPARE(wav.FmtChunkSize(), 16u);
        QCOMPARE(wav.FormatTag(), quint16(0xFFFE));
        QCOMPARE(wav.Channels(), quint8(6));
        QCOMPARE(wav.SamplesPerSec(), 96000u);
        QCOMPARE(wav.AvgBytesPerSec(), 0x12345678u);
        QCOMPARE(wav.BlockAlign(), quint16(0x0A0B));
        QCOMPARE(wav.BitsPerSample(), quint8(24));
        QCOMPARE(wav.SampleFrames(), 7u);
        QCOMPARE(wav.DataOffset(), 44u);
        QCOMPARE(wav.RiffFileSize(), 0x00C0FFEEu + 8);
    }

    void failedReadClearsEverything_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("read");
        QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("missing.wav")) << false;
        QTest::newRow("directory") << m_dir.path() << false;
        QTest::newRow("empty name") << QString() << false;
        QTest::newRow("43-byte file") << QFile::decodeName(Write(WavFront{}.bytes() + "data\1\1\1")) << false;
        QTest::newRow("not a WAVE file") << QFile::decodeName(Write(QByteArray(64, 'x'))) << true;
    }

    void failedReadClearsEverything()
    {
        QFETCH(QString, path);
        QFETCH(bool, read);
        TWAVfile wav;
        QVERIFY(wav.ReadHeader(Write(UsualHeader(1764000))));
        QVERIFY(wav.HeaderValid());

        QCOMPARE(ReadCounted(wav, QFile::encodeName(path)), read);
        CheckCleared(wav);
    }

    void missingFileIsNotCreated()
    {
        const QString path = m_dir.filePath(QStringLiteral("never.wav"));
        TWAVfile wav;
        QVERIFY(!wav.ReadHeader(QFile::encodeName(path)));
        QVERIFY(!QFile::exists(path));
    }

    void fileIsClosedAfterEveryRead()
    {
        const QByteArray good = Write(UsualHeader(1764000));
        const QByteArray shortFile = Write(WavFront{}.bytes() + "data\1");
        const QDir fds(QStringLiteral("/proc/self/fd"));
        if (!fds.exists())
            QSKIP("no /proc/self/fd to count open files");
        const auto openFiles = [&] { return fds.entryList(QDir::Files | QDir::System).size(); };
        const qsizetype before = openFiles();
        TWAVfile wav;
        for (int i = 0; i < 50; ++i) {
            QVERIFY(wav.ReadHeader(good));
            QVERIFY(!wav.ReadHeader(shortFile));
            QVERIFY(!wav.ReadHeader(QFile::encodeName(m_dir.path())));
        }
        QCOMPARE(openFiles(), before);
    }

    void hugeSparseFile_data()
    {
        QTest::addColumn<quint32>("fmtSize");
        QTest::addColumn<quint32>("sampleFrames");
        QTest::newRow("usual header on 5 GiB") << 16u << 441000u;
        // The data size lies beyond 4 GiB - 256: the offset is compared with the 64-bit length.
        QTest::newRow("data size near 4 GiB") << 0xFFFFFF00u << 1234u;
        QTest::newRow("data size in the last 4 bytes below 4 GiB") << 0xFFFFFFE4u << 1234u;
    }

    void hugeSparseFile()
    {
        QFETCH(quint32, fmtSize);
        QFETCH(quint32, sampleFrames);
        const QString path = NewPath();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            WavFront f;
            f.fmtSize = fmtSize;
            f.riffSize = 0xFFFFFFF0;
            QVERIFY(file.write(f.bytes() + Chunk("data", 1764000)) == 44);
            QVERIFY(file.resize(5LL << 30)); // sparse: no block of the 5 GiB is written
            QVERIFY(file.seek(qint64(fmtSize) + 24));
            if (fmtSize != 16)
                QVERIFY(file.write(Le32(1234 * 4)) == 4);
        }
        TWAVfile wav;
        // Zeros after the first chunk read as empty chunks, each header looked at in turn.
        QVERIFY(ReadCounted(wav, QFile::encodeName(path), 1 + MaxChunksWalked));
        QVERIFY(wav.HeaderValid());
        QCOMPARE(wav.SampleFrames(), sampleFrames);
        QVERIFY(QFile::remove(path));
    }
};

QTEST_GUILESS_MAIN(TestWavFile)
#include "tst_wavfile.moc"
