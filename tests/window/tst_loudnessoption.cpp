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
#include <QPushButton>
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

    void theHintAddsTheFilesLoudnessWhenReady()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("tone.wav");
        WavPlan plan; // 3 s of 1 kHz at -20 dBFS in both channels: -20 LKFS
        plan.samples = 3 * 48000;
        plan.signal = [](int, std::int64_t i) { return 0.1 * std::sin(2 * std::numbers::pi * 1000 * double(i) / 48000); };
        QVERIFY(WriteWav(path, plan));
        dialogs.openAnswers.push_back(QStringList{path});
        QTest::mouseClick(form->findChild<QPushButton*>("btAdd"), Qt::LeftButton);
        auto* input = form->findChild<QListWidget*>("InputList");
        QCOMPARE(input->count(), 1);
        const auto click = [&] {
            QTest::mouseClick(input->viewport(), Qt::LeftButton, {}, input->visualItemRect(input->item(0)).center());
        };
        click();
        QCOMPARE(input->toolTip().count("\r\n"), 3); // the four lines alone while measuring is off

        form->ApplySettings([] {
            EncoderSettings s;
            s.MeasureLoudness = true;
            return s;
        }());
        QTRY_COMPARE(input->toolTip().section("\r\n", 4), QStringLiteral("Loudness: -20.0 LKFS, dialogue level 20"));
        click(); // known now: at once
        QCOMPARE(input->toolTip().section("\r\n", 4), QStringLiteral("Loudness: -20.0 LKFS, dialogue level 20"));
    }
};

QTEST_MAIN(TestLoudnessOption)
#include "tst_loudnessoption.moc"
