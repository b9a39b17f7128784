#include "engine/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
        o.VbrQuality = QString::fromUtf8(" +7, \"x\" ;=[a] ");
        o.DrcProfile = 0;
        o.DialogNormalization = 5;
        o.MeasureLoudness = true;
        o.LtRtSurroundMixLevel = 7;
        o.BandwidthFilter = o.LfeLowPassFilter = o.DcHighPassFilter = o.UseLfeChannel = true;
        o.ReadToEof = false;
        o.Threads = QString();
        o.ExtendedBsi2 = true;
        o.BandwidthCode = "abc";
        o.AdConverterType = 1;
        state.outputFolder = QString::fromUtf8("/tmp/вывод, 2/");
        state.outputFollowsFiles = true;
        state.addFolder = "/home/user/music";
        state.browseFolder = "/media/out";
        state.windowGeometry = QByteArray("\x01\xd9\xd0\xcb\x00\x03", 6);
        const TSettingsStore store(tmp.path() + "/sub/folder/zarvogui.conf");
        QVERIFY(store.Save(state));
        QCOMPARE(store.Load(), state);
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
        QCOMPARE(state.options.BandwidthCode, QStringLiteral("12"));
        QCOMPARE(state.outputFolder, QStringLiteral("/out/"));
        EncoderSettings expected;
        expected.DialogNormalization = 7;
        expected.BandwidthCode = "12";
        QVERIFY2(state.options == expected, qPrintable(what + " did not fall back to its default"));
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
