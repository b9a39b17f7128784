// "Измерять громкость каждого файла" in the dialogue level list's menu: the command line, the
// disabled list and its way back, the remembered choice and the list's hint.
#include "app/UMain.h"
#include "app/loudnessoption.h"
#include "engine/commandline.h"
#include "engine/settingsstore.h"
#include "fakedialogs.h"
#include "wavmaker.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>

class TestLoudnessOption : public QObject
{
    Q_OBJECT

private:
    FakeDialogs::State dialogs;
    std::unique_ptr<TMainForm> form;
    QComboBox* list = nullptr;

    void start()
    {
        dialogs = {};
        form = std::make_unique<TMainForm>(std::make_unique<FakeDialogs>(dialogs));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        list = form->findChild<QComboBox*>("cbDiagNorm");
        QVERIFY(list);
    }

    // Right-clicks the widget as a user would (a disabled one passes the click to its page)
    // and gives the menu that opens.
    static QMenu* menuOf(QWidget* widget)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), widget->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(widget, &event);
        QMenu* menu = nullptr;
        (void)QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 2000);
        if (!menu)
            qFatal("no menu opened on %s", qPrintable(widget->objectName()));
        return menu;
    }

    static QAction* measuringIn(QMenu* menu)
    {
        for (QAction* action : menu->actions())
            if (action->text() == TLoudnessOption::Caption())
                return action;
        return nullptr;
    }

    QStringList arguments() const
    {
        return ComposeCommandLine(form->CurrentSettings(), "/bin/zarvo.exe").Arguments;
    }

private slots:
    void init()
    {
        QFile::remove(TSettingsStore::DefaultPath());
        start();
    }
    void cleanup() { form.reset(); }

    void theListsMenuTurnsMeasuringOnAndTheDisabledListsMenuOff()
    {
        QVERIFY(!arguments().contains("-dnorm")); // off at first: the command line as designed
        form->findChild<QTabWidget*>("PageControl")->setCurrentIndex(0);

        const QString ownToolTip = list->toolTip();
        QMenu* menu = menuOf(list);
        QAction* measuring = measuringIn(menu);
        QVERIFY2(measuring, "the list's menu offers no loudness measuring");
        QVERIFY(measuring->isCheckable());
        QVERIFY(!measuring->isChecked());
        measuring->trigger();
        menu->close();
        QVERIFY(!list->isEnabled());
        QCOMPARE(list->toolTip(), TLoudnessOption::ListToolTip());
        const QStringList on = arguments();
        QCOMPARE(on.mid(on.indexOf("-dnorm"), 2), (QStringList{"-dnorm", "auto"}));

        list->setCurrentIndex(5); // whatever the list holds, measuring wins
        QCOMPARE(arguments(), on);

        menu = menuOf(list);
        measuring = measuringIn(menu);
        QVERIFY2(measuring, "the disabled list's menu offers no way back");
        QVERIFY(measuring->isChecked());
        measuring->trigger();
        menu->close();
        QVERIFY(list->isEnabled());
        QCOMPARE(list->toolTip(), ownToolTip);
        QVERIFY(arguments().contains("05"));
        QVERIFY(!arguments().contains("auto"));
    }

    void otherListsDoNotOfferIt()
    {
        QMenu* menu = menuOf(form->findChild<QComboBox*>("cbDRC"));
        QVERIFY(!measuringIn(menu));
        menu->close();
    }

    void theChoiceIsRememberedAndTheDefaultsClearIt()
    {
        form->ApplySettings([] {
            EncoderSettings s;
            s.MeasureLoudness = true;
            return s;
        }());
        form->close();
        start();
        QVERIFY(form->CurrentSettings().MeasureLoudness);
        QVERIFY(!list->isEnabled());
        form->RestoreDefaults();
        QVERIFY(!form->CurrentSettings().MeasureLoudness);
        QVERIFY(list->isEnabled());
    }

    // Every kind the encoder reads: the WAV by our own reader, the rest decoded with FFmpeg.
    void theHintAddsTheFilesLoudnessWhenReady_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("codec");
        QTest::addColumn<QString>("loudness");
        // 3 s of 1 kHz at -20 dBFS in both channels: -20 LKFS; lossy codecs come within a tenth.
        const QString exact = QStringLiteral("^Loudness: -20\\.0 LKFS, dialogue level 20$");
        const QString near = QStringLiteral("^Loudness: -(19\\.9|20\\.0|20\\.1) LKFS, dialogue level 20$");
        QTest::newRow("WAV") << "tone.wav" << QStringList() << exact;
        QTest::newRow("FLAC") << "tone.flac" << QStringList{"-c:a", "flac"} << exact;
        QTest::newRow("FLAC in MKV beside a video")
            << "tone.mkv" << QStringList{"-c:v", "mpeg4", "-c:a", "flac"} << exact;
        QTest::newRow("Ogg Vorbis") << "tone.ogg" << QStringList{"-c:a", "libvorbis", "-q:a", "8"} << near;
        QTest::newRow("MP3") << "tone.mp3" << QStringList{"-c:a", "libmp3lame", "-b:a", "256k"} << near;
    }

    void theHintAddsTheFilesLoudnessWhenReady()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, codec);
        QFETCH(QString, loudness);
        QTemporaryDir dir;
        const QString wav = dir.filePath("source.wav");
        WavPlan plan;
        plan.samples = 3 * 48000;
        plan.signal = [](int, std::int64_t i) { return 0.1 * std::sin(2 * std::numbers::pi * 1000 * double(i) / 48000); };
        QVERIFY(WriteWav(wav, plan));
        QString path = wav;
        if (!codec.isEmpty()) {
            path = dir.filePath(name);
            QStringList args{"-nostdin", "-v", "error", "-y"};
            if (name.endsWith(".mkv"))
                args << "-f" << "lavfi" << "-i" << "color=s=64x48:r=10:d=3";
            args << "-i" << wav << codec << path;
            QProcess ffmpeg;
            ffmpeg.start("ffmpeg", args);
            QVERIFY2(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0, "ffmpeg cannot make the file");
        }
        dialogs.openAnswers.push_back(QStringList{path});
        QTest::mouseClick(form->findChild<QPushButton*>("btAdd"), Qt::LeftButton);
        auto* input = form->findChild<QListWidget*>("InputList");
        QCOMPARE(input->count(), 1);
        const auto click = [&] {
            QTest::mouseClick(input->viewport(), Qt::LeftButton, {}, input->visualItemRect(input->item(0)).center());
        };
        click();
        QTRY_VERIFY(input->toolTip().contains("Duration"));
        const int lines = int(input->toolTip().count("\r\n")) + 1; // without a loudness line while measuring is off
        QVERIFY(!input->toolTip().contains("Loudness"));

        form->ApplySettings([] {
            EncoderSettings s;
            s.MeasureLoudness = true;
            return s;
        }());
        const QRegularExpression expected(loudness);
        QTRY_VERIFY2_WITH_TIMEOUT(expected.match(input->toolTip().section("\r\n", lines)).hasMatch(),
                                  qPrintable(input->toolTip()), 20000);
        const QString known = input->toolTip();
        click(); // known now: once read, at once
        QTRY_COMPARE(input->toolTip(), known);
    }

    // A file the encoder cannot read gets no loudness line, only the reason.
    void unreadableFileGetsNoLoudnessLine()
    {
        form->ApplySettings([] {
            EncoderSettings s;
            s.MeasureLoudness = true;
            return s;
        }());
        QTemporaryDir dir;
        const QString path = dir.filePath("empty.flac");
        QFile(path).open(QIODevice::WriteOnly);
        dialogs.openAnswers.push_back(QStringList{path});
        QTest::mouseClick(form->findChild<QPushButton*>("btAdd"), Qt::LeftButton);
        auto* input = form->findChild<QListWidget*>("InputList");
        QTest::mouseClick(input->viewport(), Qt::LeftButton, {}, input->visualItemRect(input->item(0)).center());
        QTRY_COMPARE(input->toolTip(), QStringLiteral("Cannot be encoded: the file is empty"));
    }
};

QTEST_MAIN(TestLoudnessOption)
#include "tst_loudnessoption.moc"
