#include "app/UMain.h"
#include "app/spinedit.h"
#include "app/statusbar.h"
#include "fakedialogs.h"
#include "layoutfaults.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    FakeDialogs::State dialogs;
    std::unique_ptr<TMainForm> form;

    template <typename T>
    T* child(const char* name)
    {
        T* widget = form->findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }

private slots:
    void init()
    {
        dialogs = {};
        form = std::make_unique<TMainForm>(std::make_unique<FakeDialogs>(dialogs));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void startsInTheDesignedState()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("ZarvoGUI 1.4"));
        auto* pages = child<QTabWidget>("PageControl");
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabGeneral"));
        QCOMPARE(child<QListWidget>("InputList")->count(), 0);
        QCOMPARE(child<QLineEdit>("edOutput")->text(), QString());
        QVERIFY(!child<QPushButton>("btEncode")->isEnabled());
        auto* bar = child<QProgressBar>("ProgressBar");
        QVERIFY(bar->isHidden());
        QCOMPARE(bar->parentWidget(), form.get());
        QCOMPARE(bar->value(), 0);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        auto* status = child<TStatusBar>("StatusBar");
        for (int panel = 0; panel < 3; ++panel)
            QCOMPARE(status->panelText(panel), QString());
        QCOMPARE(form->CurrentSettings(), EncoderSettings{});
        QCOMPARE(form->size(), QSize(356, 408));
    }

    void pickListsOfferTheirItems()
    {
        for (const PickList& list : OptionPickLists()) {
            auto* combo = child<QComboBox>(list.control);
            QStringList shown;
            for (int i = 0; i < combo->count(); ++i)
                shown << combo->itemText(i);
            QCOMPARE(shown, list.items);
            QCOMPARE(combo->currentIndex(), list.defaultIndex);
            QVERIFY2(!combo->isEditable(), list.control);
        }
        // Texts whose blanks matter.
        QCOMPARE(child<QComboBox>("cbDiagNorm")->itemText(5), QStringLiteral("05"));
        QCOMPARE(child<QComboBox>("cbSurroundMix1")->itemText(2), QStringLiteral("   0.0 dB  "));
        QCOMPARE(child<QComboBox>("cbCenterMix2")->itemText(7), QStringLiteral("-   inf dB"));
        QCOMPARE(child<QComboBox>("cbCenterMix3")->itemText(7), QStringLiteral("-   inf dB "));
        // Code 1 of the Lt/Rt and Lo/Ro levels is +1.5 dB.
        for (const char* list : {"cbCenterMix2", "cbCenterMix3", "cbSurroundMix2", "cbSurroundMix3"})
            QCOMPARE(child<QComboBox>(list)->itemText(1), QStringLiteral("+ 1.5 dB"));
        QCOMPARE(child<QComboBox>("cbCenterMix1")->currentText(), QStringLiteral("-  3.0 dB"));
        QCOMPARE(child<QComboBox>("cbCBR")->currentText(), QStringLiteral("384"));
        QCOMPARE(child<QComboBox>("cbDRC")->currentText(), QString::fromUtf8("Нет"));
        QCOMPARE(child<QComboBox>("cbAudioCoding")->currentText(), QString::fromUtf8("Не выбрано"));
        QCOMPARE(child<QComboBox>("cbReMatrix")->currentText(), QStringLiteral("Mid/Side"));
    }

    void captions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        const auto row = [](const char* name, const char* caption) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption);
        };
        row("btAdd", "&Добавить");
        row("btRemove", "&Удалить");
        row("btClear", "&Очистить");
        row("btEncode", "&Кодировать");
        row("btOutput", "...");
        row("gbOutput", "Каталог вывода");
        row("rbCBR", "Режим CBR :");
        row("rbVBR", "Режим VBR :");
        row("TntLabel2", "kbps");
        row("TntLabel7", "Профиль DRC :");
        row("TntLabel3", "Нормализация диалога :");
        row("TntLabel6", "dB");
        row("TntLabel4", "Режим стерео :");
        row("TntLabel5", "Режим Dolby Surround :");
        row("TntLabel8", "Центральный канал :");
        row("TntLabel9", "Общий левый / Общий правый :");
        row("TntLabel10", "Только левый / Только правый :");
        row("TntLabel11", "Surround канал :");
        row("TntLabel12", "Общий левый / Общий правый Surround :");
        row("TntLabel13", "Только левый / Только правый Surround :");
        row("chBandwidth", "Пропускная способность фильтра низких частот.");
        row("chLFELowPass", "Фильтр низких частот LFE.");
        row("chHighPass", "Фильтр высоких частот.");
        row("chREOF", "Читать до конца файла.");
        row("chUseLFE", "Использовать канал LFE.");
        row("lbThread", "Потоки # :");
        row("TntLabel20", "Размещение битов :");
        row("TntLabel1", "Режим кодирования звука :");
        row("chInfo1", "Расширен. информ. потока 1");
        row("chInfo2", "Расширен. информ. потока 2");
        row("TntLabel14", "Режим Dolby Surround EX :");
        row("TntLabel15", "Пропуск. способн :");
        row("TntLabel18", "Режим Dolby Headphone :");
        row("TntLabel16", "Блок коммутации :");
        row("TntLabel17", "Стерео ReMatrixing :");
        row("TntLabel19", "Тип преобразования A/D :");
    }

    void captions()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QWidget* widget = form->findChild<QWidget*>(name);
        QVERIFY(widget);
        QString shown;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            shown = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            shown = label->text();
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            shown = group->title();
        QCOMPARE(shown, caption);
    }

    void pagesAndTheirCaptionsFit()
    {
        auto* pages = child<QTabWidget>("PageControl");
        const QStringList expected = {QString::fromUtf8("Основные"), QString::fromUtf8("Уровни"),
                                      QString::fromUtf8("Фильтры и перекрытия"), QString::fromUtf8("Дополнительно")};
        QStringList captions;
        int needed = 0;
        for (int i = 0; i < pages->count(); ++i) {
            captions << pages->tabText(i);
            needed += pages->tabBar()->tabRect(i).width();
        }
        QCOMPARE(captions, expected);
        QVERIFY2(needed <= pages->width(), qPrintable(QString("tabs need %1 px of %2").arg(needed).arg(pages->width())));
    }

    // A label that stands left of its control on the same row must end before the control begins.
    void labelsEndBeforeTheirControls()
    {
        for (QLabel* label : form->findChildren<QLabel*>()) {
            QWidget* buddy = label->buddy();
            if (!buddy || buddy->parentWidget() != label->parentWidget())
                continue;
            const QRect l = label->geometry(), b = buddy->geometry();
            const bool sameRow = l.center().y() >= b.top() && l.center().y() <= b.bottom();
            if (sameRow && l.left() < b.left())
                QVERIFY2(l.right() < b.left(), qPrintable(label->objectName() + " runs into " + buddy->objectName()));
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName() + " is cut"));
        }
        for (QAbstractButton* button : form->findChildren<QAbstractButton*>())
            if (!button->text().isEmpty())
                QVERIFY2(button->width() >= button->sizeHint().width() || qobject_cast<QPushButton*>(button),
                         qPrintable(button->objectName() + " is cut"));
    }

    void controlsAreNamedByTheirLabels_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("cbDRC") << "cbDRC" << QString::fromUtf8("Профиль DRC :");
        QTest::newRow("cbDiagNorm") << "cbDiagNorm" << QString::fromUtf8("Нормализация диалога :");
        QTest::newRow("cbCenterMix2") << "cbCenterMix2" << QString::fromUtf8("Общий левый / Общий правый :");
        QTest::newRow("edThread") << "edThread" << QString::fromUtf8("Потоки # :");
        QTest::newRow("edBandwidth") << "edBandwidth" << QString::fromUtf8("Пропуск. способн :");
        QTest::newRow("cbConverter") << "cbConverter" << QString::fromUtf8("Тип преобразования A/D :");
    }

    void controlsAreNamedByTheirLabels()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QWidget* widget = form->findChild<QWidget*>(control);
        QVERIFY(widget);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QStringList labels;
        for (const auto& [other, relation] : accessible->relations(QAccessible::Label))
            labels << other->text(QAccessible::Name);
        QCOMPARE(labels, QStringList{name});
    }

    void tabOrderFollowsTheDesign()
    {
        const QStringList expected = {"InputList", "btAdd", "btRemove", "btClear", "btEncode", "edOutput",
                                      "btOutput", "PageControl", "rbCBR", "rbVBR", "edVBR", "cbCBR", "cbDiagNorm",
                                      "cbStereoDown", "cbDolbySur", "cbDRC"};
        QStringList order;
        QWidget* w = child<QWidget>("InputList");
        for (int i = 0; i < expected.size(); ++i) {
            QWidget* named = w;
            while (named && (named->objectName().isEmpty() || named->objectName().startsWith("qt_")))
                named = named->parentWidget();
            const QString name = named ? named->objectName() : QString();
            if (order.isEmpty() || order.last() != name)
                order << name;
            else
                --i;
            w = w->nextInFocusChain();
            while (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(form.get()))
                w = w->nextInFocusChain();
        }
        QCOMPARE(order, expected);
    }

    void radioChoiceKeepsBothValues()
    {
        auto* cbr = child<QComboBox>("cbCBR");
        auto* vbr = child<TSpinEdit>("edVBR");
        cbr->setCurrentIndex(3);
        QTest::mouseClick(child<QRadioButton>("rbVBR"), Qt::LeftButton);
        QCOMPARE(form->CurrentSettings().RateMode, TRateMode::Vbr);
        QTest::mouseClick(child<QRadioButton>("rbCBR"), Qt::LeftButton);
        QCOMPARE(form->CurrentSettings().RateMode, TRateMode::Cbr);
        QCOMPARE(cbr->currentIndex(), 3);
        QCOMPARE(vbr->text(), QStringLiteral("220"));
    }

    void threadFieldFiltersTypedCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("selectAllFirst");
        QTest::addColumn<QString>("expected");
        QTest::newRow("letter") << "a" << false << "0";
        QTest::newRow("minus") << "-" << false << "0";
        QTest::newRow("plus") << "+" << false << "0";
        QTest::newRow("blank") << " " << false << "0";
        QTest::newRow("comma") << "," << false << "0";
        QTest::newRow("cyrillic") << QString::fromUtf8("д") << false << "0";
        QTest::newRow("1.5 over a selection") << "1.5" << true << "1.5";
        QTest::newRow("digits append") << "12" << false << "012";
        QTest::newRow("digits and letters") << "4x2" << true << "42";
    }

    void threadFieldFiltersTypedCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(bool, selectAllFirst);
        QFETCH(QString, expected);
        auto* field = child<QLineEdit>("edThread");
        field->setFocus();
        field->end(false);
        if (selectAllFirst)
            field->selectAll();
        for (QChar ch : typed)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QCOMPARE(field->text(), expected);
    }

    void threadFieldKeysAndPaste()
    {
        auto* field = child<QLineEdit>("edThread");
        field->setFocus();
        field->end(false);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QString());
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QString());
        field->setText("123");
        field->home(false);
        // The Delete key types no character, whatever text the keyboard layer gives it.
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_Delete, QChar(0x7f), Qt::NoModifier);
        QCOMPARE(field->text(), QStringLiteral("23"));
        field->clear();

        // The clipboard shortcut types a control character and is refused; the menu's paste is not.
        QApplication::clipboard()->setText(QStringLiteral("x 7"));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), QString());
        field->paste();
        QCOMPARE(field->text(), QStringLiteral("x 7"));
        QCOMPARE(form->CurrentSettings().Threads, QStringLiteral("x 7"));
    }

    void resizingFollowsTheAnchors()
    {
        QWidget* names[] = {child<QWidget>("InputList"), child<QWidget>("btAdd"), child<QWidget>("btEncode"),
                            child<QWidget>("gbOutput"), child<QWidget>("edOutput"), child<QWidget>("btOutput"),
                            child<QWidget>("PageControl"), child<QWidget>("StatusBar"), child<QWidget>("TntLabel6"),
                            child<QWidget>("cbDRC"), child<QWidget>("gbGeneral"), child<QWidget>("rbCBR")};
        QList<QRect> before;
        for (QWidget* w : names)
            before << w->geometry();

        form->resize(form->width() + 100, form->height() + 60);
        QTest::qWait(20);

        const QList<QRect> expected = {
            before[0].adjusted(0, 0, 100, 60),   // the list takes every change
            before[1].translated(100, 0),        // buttons keep to the right edge
            before[2].translated(100, 0),
            before[3].adjusted(0, 60, 100, 60),  // output group: wider, kept above the pages
            before[4].adjusted(0, 0, 100, 0),
            before[5].translated(100, 0),
            before[6].adjusted(0, 60, 100, 60),  // page control and status bar span the width
            before[7].adjusted(0, 60, 100, 60),
            before[8].translated(100, 0),        // "dB" keeps to the group's right edge
            before[9].adjusted(0, 0, 100, 0),
            before[10].adjusted(0, 0, 100, 0),
            before[11],                          // unanchored controls stay put
        };
        for (int i = 0; i < int(std::size(names)); ++i)
            QVERIFY2(names[i]->geometry() == expected[i],
                     qPrintable(QString("%1: %2,%3 %4x%5").arg(names[i]->objectName()).arg(names[i]->x())
                                    .arg(names[i]->y()).arg(names[i]->width()).arg(names[i]->height())));
    }

    void listLosesItsHeightFirst()
    {
        form->setMinimumSize(0, 0);
        for (int height : {300, 288, 250}) {
            form->resize(form->width(), height);
            QTest::qWait(10);
            QCOMPARE(child<QWidget>("InputList")->height(), std::max(0, height - 288));
            QCOMPARE(child<QWidget>("gbOutput")->y(), height - 273);
            QCOMPARE(child<QWidget>("btEncode")->y(), 104);
        }
    }

    // Only the list gives way: below the designed size the Encode button would meet the output
    // group and labels on the option pages would leave their groups.
    void windowHasAMinimumSize()
    {
        QCOMPARE(form->minimumSize(), QSize(356, 408));
    }

    void smallestWindowShowsEveryControlWhole()
    {
        auto* pages = child<QTabWidget>("PageControl");
        const auto faultsOnEveryPage = [&] {
            QStringList faults;
            for (int page = 0; page < pages->count(); ++page) {
                pages->setCurrentIndex(page);
                faults += LayoutFaults(form.get());
            }
            return faults;
        };
        // Check boxes stacked 16 pixels apart, 17 high, touch by design; only new faults count.
        const QStringList designed = faultsOnEveryPage();
        form->resize(1, 1);
        QTest::qWait(20);
        QCOMPARE(form->size(), form->minimumSize());
        QStringList added;
        for (const QString& fault : faultsOnEveryPage())
            if (!designed.contains(fault))
                added << fault;
        QVERIFY2(added.isEmpty(), qPrintable(added.join("; ")));
        auto* list = child<QListWidget>("InputList");
        list->addItems({"1", "2", "3"});
        QVERIFY(list->viewport()->height() >= 3 * list->sizeHintForRow(0));
        int needed = 0;
        for (int i = 0; i < pages->count(); ++i)
            needed += pages->tabBar()->tabRect(i).width();
        QVERIFY2(needed <= pages->width(), "the page captions no longer fit");
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
