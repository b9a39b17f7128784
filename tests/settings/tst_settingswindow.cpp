// Remembered settings through the real window: what one start leaves, the next one shows.
#include "app/UMain.h"
#include "app/defaultsmenu.h"
#include "dialogs/OpenDirDialog.h"
#include "engine/settingsstore.h"
#include "../window/fakedialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

class TestSettingsWindow : public QObject
{
    Q_OBJECT

private:
    FakeDialogs::State dialogs;
    const QString path = TSettingsStore::DefaultPath();

    std::unique_ptr<TMainForm> start()
    {
        dialogs = {};
        auto form = std::make_unique<TMainForm>(std::make_unique<FakeDialogs>(dialogs));
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        return form;
    }

    void writeSettings(const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // Opens the option pages' menu as a right click on the named control does.
    static QMenu* openPageMenu(const std::unique_ptr<TMainForm>& form, const QString& clicked)
    {
        QWidget* target = form->findChild<QWidget*>(clicked);
        if (!target)
            return nullptr;
        child<QTabWidget>(form, "PageControl")->setCurrentWidget(target->parentWidget()->parentWidget());
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(target, &event);
        QMenu* menu = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; });
        return shown ? menu : nullptr;
    }

    template <typename T>
    static T* child(const std::unique_ptr<TMainForm>& form, const char* name)
    {
        T* widget = form->findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }

private slots:
    void init()
    {
        QFile::remove(path);
        QDir().rmdir(QFileInfo(path).path());
    }

    void theFirstStartShowsTheDefaults()
    {
        auto form = start();
        QVERIFY(form);
        QCOMPARE(form->CurrentSettings(), EncoderSettings{});
        QCOMPARE(child<QLineEdit>(form, "edOutput")->text(), QString());
        QCOMPARE(form->size(), QSize(356, 408));
        QVERIFY(!QFile::exists(path)); // nothing is written before the window closes
    }

    void settingsComeBackAtTheNextStart()
    {
        auto first = start();
        QVERIFY(first);
        child<QRadioButton>(first, "rbVBR")->setChecked(true);
        child<QComboBox>(first, "cbCBR")->setCurrentIndex(15);
        child<QComboBox>(first, "cbCenterMix3")->setCurrentIndex(7);
        child<QCheckBox>(first, "chREOF")->setChecked(false);
        child<QCheckBox>(first, "chInfo2")->setChecked(true);
        child<QLineEdit>(first, "edThread")->setText("3");
        first->findChild<QWidget*>("edBandwidth")->setProperty("text", "-01");
        dialogs.openAnswers.push_back(QStringList{"/music/album/01.wav"});
        first->btAddClick();
        child<QLineEdit>(first, "edOutput")->setText(QString::fromUtf8("/выход/"));
        first->findChild<TOpenDirDialog*>()->setPath("/media/disk");
        first->resize(500, 450);
        const EncoderSettings chosen = first->CurrentSettings();
        QVERIFY(chosen != EncoderSettings{});
        first->close();
        first.reset();
        QVERIFY(QFile::exists(path));

        auto second = start();
        QVERIFY(second);
        QCOMPARE(second->CurrentSettings(), chosen);
        QCOMPARE(child<QLineEdit>(second, "edOutput")->text(), QString::fromUtf8("/выход/"));
        QCOMPARE(second->findChild<TOpenDirDialog*>()->Path(), QByteArray("/media/disk"));
        QCOMPARE(second->size(), QSize(500, 450));
        // The list itself is not remembered; the Add dialog opens where it was last used.
        QCOMPARE(child<QListWidget>(second, "InputList")->count(), 0);
        dialogs.openAnswers.push_back(QStringList{"/music/other/02.wav"});
        second->btAddClick();
        QCOMPARE(dialogs.openFolders, QStringList{"/music/album"});
        // The folder the user typed is still theirs: adding files does not replace it.
        QCOMPARE(child<QLineEdit>(second, "edOutput")->text(), QString::fromUtf8("/выход/"));
    }

    void aFolderFilledInFromAFileStillFollowsAfterARestart()
    {
        auto first = start();
        QVERIFY(first);
        dialogs.openAnswers.push_back(QStringList{"/music/album/01.wav"});
        first->btAddClick();
        first->close();
        first.reset();

        auto second = start();
        QVERIFY(second);
        QCOMPARE(child<QLineEdit>(second, "edOutput")->text(), QStringLiteral("/music/album/"));
        dialogs.openAnswers.push_back(QStringList{"/music/other/02.wav"});
        second->btAddClick();
        QCOMPARE(child<QLineEdit>(second, "edOutput")->text(), QStringLiteral("/music/other/"));
    }

    void aDamagedFileStartsWithWhatCanBeRead()
    {
        writeSettings("[Options]\nCbrBitrate=77\nDrcProfile=2\nReadToEof=perhaps\nRateMode=VBR\n"
                      "VbrQuality=99999999999999999999\nThreads=-1\nBandwidthCode=999999\n"
                      "[Window]\nGeometry=@ByteArray(not a geometry)\n\x01\x02\xff");
        auto form = start();
        QVERIFY(form);
        EncoderSettings expected;
        expected.DrcProfile = 2;
        expected.RateMode = TRateMode::Vbr;
        QCOMPARE(form->CurrentSettings(), expected);
        QCOMPARE(form->size(), QSize(356, 408));
    }

    void restoringTheDefaultsFromAPagesMenu_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::newRow("a label") << "TntLabel7";
        QTest::newRow("a group box") << "gbLevels";
        QTest::newRow("a pick list") << "cbConverter";
    }

    void restoringTheDefaultsFromAPagesMenu()
    {
        QFETCH(QString, clicked);
        auto form = start();
        QVERIFY(form);
        child<QComboBox>(form, "cbDRC")->setCurrentIndex(1);
        child<QRadioButton>(form, "rbVBR")->setChecked(true);
        child<QCheckBox>(form, "chUseLFE")->setChecked(true);
        child<QLineEdit>(form, "edThread")->setText("4");
        child<QLineEdit>(form, "edOutput")->setText("/out/");

        QMenu* menu = openPageMenu(form, clicked);
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 4); // the defaults, a separator, the target's and the output's submenus
        QCOMPARE(menu->actions()[0]->text(), QString::fromUtf8("Восстановить значения по умолчанию"));
        menu->actions()[0]->trigger();
        menu->close();
        QCOMPARE(form->CurrentSettings(), EncoderSettings{});
        QCOMPARE(child<QLineEdit>(form, "edOutput")->text(), QStringLiteral("/out/")); // options only
    }

    // The target is chosen from any page's menu, shown in the title and remembered; the
    // defaults leave it alone.
    void theTargetIsChosenShownAndRemembered()
    {
        auto first = start();
        QVERIFY(first);
        QCOMPARE(first->windowTitle(), QStringLiteral("ZarvoGUI 1.4"));
        QMenu* menu = openPageMenu(first, "cbDRC");
        QVERIFY(menu);
        QMenu* targets = menu->findChild<QMenu*>("TargetMenu");
        QVERIFY(targets);
        QCOMPARE(targets->title(), QString::fromUtf8("Назначение"));
        QStringList captions;
        for (QAction* action : targets->actions()) {
            captions << action->text() + (action->isChecked() ? "*" : "");
            QVERIFY2(!action->toolTip().isEmpty() && action->toolTip() != action->text(),
                     qPrintable(action->text() + " has no tooltip"));
        }
        QCOMPARE(captions, (QStringList{QString::fromUtf8("Как задано*"), "DVD-Video", "Blu-ray"}));
        targets->actions()[1]->trigger();
        menu->close();
        QCOMPARE(first->windowTitle(), QStringLiteral("ZarvoGUI 1.4 (DVD-Video)"));
        first->RestoreDefaults();
        QCOMPARE(first->windowTitle(), QStringLiteral("ZarvoGUI 1.4 (DVD-Video)"));
        first->close();
        first.reset();

        auto second = start();
        QVERIFY(second);
        QCOMPARE(second->windowTitle(), QStringLiteral("ZarvoGUI 1.4 (DVD-Video)"));
        menu = openPageMenu(second, "gbMisc");
        QVERIFY(menu);
        targets = menu->findChild<QMenu*>("TargetMenu");
        QVERIFY(targets && targets->actions()[1]->isChecked());
        targets->actions()[0]->trigger();
        menu->close();
        QCOMPARE(second->windowTitle(), QStringLiteral("ZarvoGUI 1.4"));
    }

    // The output is chosen beside the target, shown in the title with it and remembered; the
    // defaults leave it alone.
    void theOutputIsChosenShownAndRemembered()
    {
        auto first = start();
        QVERIFY(first);
        QMenu* menu = openPageMenu(first, "cbCBR");
        QVERIFY(menu);
        QMenu* outputs = menu->findChild<QMenu*>("OutputMenu");
        QVERIFY(outputs);
        QCOMPARE(outputs->title(), QString::fromUtf8("Вывод"));
        QVERIFY(!outputs->menuAction()->toolTip().isEmpty());
        QStringList captions;
        for (QAction* action : outputs->actions()) {
            captions << action->text() + (action->isChecked() ? "*" : "");
            QVERIFY2(!action->toolTip().isEmpty() && action->toolTip() != action->text(),
                     qPrintable(action->text() + " has no tooltip"));
        }
        QCOMPARE(captions, (QStringList{QString::fromUtf8("Файл AC-3*"), QString::fromUtf8("Фильм с дорожкой AC-3 (MKV)"),
                                        QString::fromUtf8("Фильм, дорожка заменена (MKV)")}));
        outputs->actions()[1]->trigger();
        menu->close();
        QCOMPARE(first->windowTitle(), QStringLiteral("ZarvoGUI 1.4 (MKV)"));
        menu = openPageMenu(first, "gbLevels");
        QVERIFY(menu);
        menu->findChild<QMenu*>("TargetMenu")->actions()[1]->trigger();
        menu->close();
        QCOMPARE(first->windowTitle(), QStringLiteral("ZarvoGUI 1.4 (DVD-Video, MKV)"));
        menu = openPageMenu(first, "gbLevels");
        QVERIFY(menu);
        menu->findChild<QMenu*>("OutputMenu")->actions()[2]->trigger();
        menu->close();
        first->RestoreDefaults();
        QCOMPARE(first->windowTitle(), QString::fromUtf8("ZarvoGUI 1.4 (DVD-Video, MKV, дорожка заменена)"));
        first->close();
        first.reset();

        auto second = start();
        QVERIFY(second);
        QCOMPARE(second->windowTitle(), QString::fromUtf8("ZarvoGUI 1.4 (DVD-Video, MKV, дорожка заменена)"));
        menu = openPageMenu(second, "gbMisc");
        QVERIFY(menu);
        outputs = menu->findChild<QMenu*>("OutputMenu");
        QVERIFY(outputs && outputs->actions()[2]->isChecked());
        outputs->actions()[0]->trigger();
        menu->close();
        QCOMPARE(second->windowTitle(), QStringLiteral("ZarvoGUI 1.4 (DVD-Video)"));
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
