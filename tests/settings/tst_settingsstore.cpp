#include "engine/settingsstore.h"
#include "util/nativenames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

class TestSettingsStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;
    int files = 0;

    // A new file each time, so no cached reading of an earlier one can answer.
    QString fileWith(const QByteArray& text)
    {
        const QString path = tmp.path() + QStringLiteral("/s%1.conf").arg(++files);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
        return path;
    }

private slots:
    void theConfigFolderFollowsXdgConfigHome()
    {
        QCOMPARE(TSettingsStore::DefaultPath(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/zarvogui/zarvogui.conf");
    }

    void everyValueSurvivesARoundTrip()
    {
        TRememberedState state;
        EncoderSettings& o = state.options;
        o.RateMode = TRateMode::Vbr;
        o.CbrBitrate = 18;
        o.VbrQuality = " +7"; // kept as written: the leading blank too
        o.DrcProfile = 0;
        o.DialogNormalization = 5;
        o.MeasureLoudness = true;
        o.RateByChannels = true;
        o.LtRtSurroundMixLevel = 7;
        o.BandwidthFilter = o.LfeLowPassFilter = o.DcHighPassFilter = o.UseLfeChannel = true;
        o.ReadToEof = false;
        o.Threads = "$10";
        o.ExtendedBsi2 = true;
        o.BandwidthCode = "-01";
        o.AdConverterType = 1;
        state.target = TTarget::BluRay;
        state.outputForm = TOutputForm::FilmReplaced;
        state.outputFolder = QString::fromUtf8("/tmp/вывод, 2/");
        state.outputFollowsFiles = true;
        state.addFolder = "/home/user/music";
        state.browseFolder = "/media/out";
        state.windowGeometry = QByteArray("\x01\xd9\xd0\xcb\x00\x03", 6);
        const TSettingsStore store(tmp.path() + "/sub/folder/zarvogui.conf");
        QVERIFY(store.Save(state));
        QCOMPARE(store.Load(), state);
    }

    void anOutputFolderThatIsNotUtf8KeepsItsBytes()
    {
        TRememberedState state;
        state.outputFolder = FileNameFromBytes("/media/caf\xE9/\xFF/");
        const TSettingsStore store(fileWith(""));
        QVERIFY(store.Save(state));
        QCOMPARE(FileNameToBytes(store.Load().outputFolder), QByteArray("/media/caf\xE9/\xFF/"));
    }

    void anAbsentEmptyOrUnreadableFileGivesTheDefaults_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("no file") << tmp.path() + "/none.conf";
        QTest::newRow("empty file") << fileWith("");
        QTest::newRow("a folder in its place") << tmp.path();
        QTest::newRow("binary junk") << fileWith(QByteArray("\x00\xff\xfe[\x01=\x02\n\xc3", 9));
        QTest::newRow("other program's keys") << fileWith("[General]\ncolour=blue\n");
    }

    void anAbsentEmptyOrUnreadableFileGivesTheDefaults()
    {
        QFETCH(QString, path);
        QCOMPARE(TSettingsStore(path).Load(), TRememberedState{});
    }

    void aDamagedValueFallsBackAlone_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("what");
        QTest::newRow("index past the list") << QByteArray("CbrBitrate=19") << "CbrBitrate";
        QTest::newRow("negative index") << QByteArray("AudioCodingMode=-1") << "AudioCodingMode";
        QTest::newRow("index that is no number") << QByteArray("DrcProfile=five") << "DrcProfile";
        QTest::newRow("index with a fraction") << QByteArray("Rematrixing=0.5") << "Rematrixing";
        QTest::newRow("unknown rate mode") << QByteArray("RateMode=ABR") << "RateMode";
        QTest::newRow("check box neither true nor false") << QByteArray("ReadToEof=1") << "ReadToEof";
        QTest::newRow("text that reads as a list") << QByteArray("Threads=1, 2") << "Threads";
        QTest::newRow("text as a byte array") << QByteArray("VbrQuality=@ByteArray(300)") << "VbrQuality";
        QTest::newRow("VBR quality past 32 bits") << QByteArray("VbrQuality=99999999999999999999") << "VbrQuality";
        QTest::newRow("VBR quality 0") << QByteArray("VbrQuality=0") << "VbrQuality";
        QTest::newRow("negative threads") << QByteArray("Threads=-1") << "Threads";
        QTest::newRow("threads as letters") << QByteArray("Threads=abc") << "Threads";
        QTest::newRow("threads past the encoder's 256") << QByteArray("Threads=257") << "Threads";
        QTest::newRow("empty threads") << QByteArray("Threads=") << "Threads";
        QTest::newRow("bandwidth code far out") << QByteArray("BandwidthCode=999999\nDialogNormalization=7") << "BandwidthCode";
        QTest::newRow("target by its shown name") << QByteArray("Target=DVD-Video") << "Target";
        QTest::newRow("output by its container") << QByteArray("Output=mkv") << "Output";
    }

    void aDamagedValueFallsBackAlone()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, what);
        // Beside the damaged value, good ones that must survive.
        const QString path = fileWith("[Options]\nCbCR=3\nDialogNormalization=7\nBandwidthCode=12\n" + line +
                                      "\n[Folders]\nOutput=/out/\n");
        const TRememberedState state = TSettingsStore(path).Load();
        QCOMPARE(state.options.DialogNormalization, 7);
        QCOMPARE(state.outputFolder, QStringLiteral("/out/"));
        EncoderSettings expected;
        expected.DialogNormalization = 7;
        if (what != "BandwidthCode")
            expected.BandwidthCode = "12";
        QVERIFY2(state.options == expected, qPrintable(what + " did not fall back to its default"));
        QCOMPARE(state.target, TTarget::AsSet);
        QCOMPARE(state.outputForm, TOutputForm::Ac3File);
    }

    // A text field keeps the text as written when it reads as a number in the field's range.
    void aTextInRangeIsKeptAsWritten_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("text");
        QTest::newRow("VBR quality at its top") << QByteArray("VbrQuality=1023") << "VbrQuality" << "1023";
        QTest::newRow("VBR quality with a sign") << QByteArray("VbrQuality=+7") << "VbrQuality" << "+7";
        QTest::newRow("threads in hexadecimal") << QByteArray("Threads=$10") << "Threads" << "$10";
        QTest::newRow("threads at the encoder's top") << QByteArray("Threads=256") << "Threads" << "256";
        QTest::newRow("bandwidth code at its bottom") << QByteArray("BandwidthCode=-2") << "BandwidthCode" << "-2";
        QTest::newRow("bandwidth code -01") << QByteArray("BandwidthCode=-01") << "BandwidthCode" << "-01";
    }

    void aTextInRangeIsKeptAsWritten()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, what);
        QFETCH(QString, text);
        const EncoderSettings options = TSettingsStore(fileWith("[Options]\n" + line + "\n")).Load().options;
        const QString loaded = what == "VbrQuality" ? options.VbrQuality
                               : what == "Threads"  ? options.Threads
                                                    : options.BandwidthCode;
        QCOMPARE(loaded, text);
    }

    // Something other than a file at the settings path is neither read nor written: a FIFO
    // would hold the window until someone writes to it, a device would take what is written.
    void onlyAFileIsReadOrWritten_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("FIFO") << "FIFO";
        QTest::newRow("link to a FIFO") << "link to a FIFO";
        QTest::newRow("folder") << "folder";
        QTest::newRow("link to a device") << "link to a device";
    }

    void onlyAFileIsReadOrWritten()
    {
        QFETCH(QString, what);
        const QString fifo = tmp.path() + QStringLiteral("/fifo%1").arg(++files);
        const QString path = what == "FIFO" ? fifo : tmp.path() + QStringLiteral("/special%1.conf").arg(++files);
        if (what.contains("FIFO"))
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (what == "link to a FIFO")
            QVERIFY(QFile::link(fifo, path));
        if (what == "folder")
            QVERIFY(QDir().mkpath(path));
        if (what == "link to a device")
            QVERIFY(QFile::link("/dev/null", path));

        TRememberedState state;
        state.outputFolder = "/out/";
        const TSettingsStore store(path);
        // Run where a blocked open cannot hold the test; a writer set free a stuck reader.
        auto loading = std::async(std::launch::async, [&] { return store.Load(); });
        auto saving = std::async(std::launch::async, [&] { return store.Save(state); });
        const bool loaded = loading.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
        const bool saved = saving.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
        for (int i = 0; i < 100 && (loading.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready ||
                                    saving.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready);
             ++i) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        QVERIFY2(loaded, "reading waited on it");
        QVERIFY2(saved, "saving waited on it");
        QCOMPARE(loading.get(), TRememberedState{});
        QVERIFY(!saving.get());
        QFileInfo after(path);
        QVERIFY(what == "folder" ? after.isDir() : !after.isFile());
    }

    void savingReplacesADamagedFile()
    {
        const QString path = fileWith("[Options\nCbrBitrate=3\n\xff\xfe");
        TRememberedState state;
        state.options.CbrBitrate = 2;
        QVERIFY(TSettingsStore(path).Save(state));
        QCOMPARE(TSettingsStore(path).Load(), state);
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
