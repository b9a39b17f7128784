// The window as a user of each language meets it. ctest runs this program three times, under
// LC_ALL=ru_RU.UTF-8, en_US.UTF-8 and C; ZARVO_LANGUAGE names the language expected (ru, en, C).
#include "../batch/batchfixture.h"
#include "../wav/wavbytes.h"
#include "../window/layoutfaults.h"
#include "app/audiotrackmenu.h"
#include "app/defaultsmenu.h"
#include "app/designfont.h"
#include "app/optiontips.h"
#include "app/outputchoice.h"
#include "app/statusbar.h"
#include "app/stopcontrol.h"
#include "app/translations.h"
#include "wav/WAVfile.h"
#include "wav/fileinfohint.h"
#include "media/filefacts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QTranslator>

namespace {

// Tells a Russian text from an English one by a single letter of the Cyrillic block, so a text
// that mixes both counts as Russian.
bool HasCyrillic(const QString& text)
{
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return text.contains(cyrillic);
}

// Every text the window shows as a caption, keyed by where it is shown.
QMap<QString, QString> Captions(const QWidget& window)
{
    // A map sorts by key, so the captions of two windows can be compared whatever order their
    // widgets were found in.
    QMap<QString, QString> captions;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (Named(label))
            captions[label->objectName()] = label->text();
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (Named(button))
            captions[button->objectName()] = button->text();
    for (const QGroupBox* group : window.findChildren<QGroupBox*>())
        captions[group->objectName()] = group->title();
    const auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl"));
    for (int i = 0; i < pages->count(); ++i)
        captions[pages->widget(i)->objectName()] = pages->tabText(i);
    // Each entry of a list gets its own key, such as "cbDRC item 0". The bare name of a combo box
    // is therefore not a key here, which captionOnEachPage allows for.
    for (const QComboBox* list : window.findChildren<QComboBox*>())
        for (int i = 0; i < list->count(); ++i)
            captions[QStringLiteral("%1 item %2").arg(list->objectName()).arg(i)] = list->itemText(i);
    return captions;
}

// Captions whose text is wider than the room their control gives it. Labels, check boxes and
// radio buttons grow to their text, so for them LayoutFaults tells.
QStringList ClippedCaptions(const QWidget& window)
{
    QStringList clipped;
    // Records a fault only when the text is wider than the room; an exact fit passes. The message
    // starts with the control's name, which captionsFitTheirControls uses to pick out one button.
    const auto note = [&clipped](const QWidget* control, const QString& text, int needed, int room) {
        if (needed > room)
            clipped << QStringLiteral("%1 \"%2\" needs %3 px of %4").arg(control->objectName(), text).arg(needed).arg(room);
    };
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        option.text = button->text();
        // The ampersand that marks the shortcut key is not drawn as a character, so it is taken
        // out before measuring. The room is what the style leaves inside the button's frame.
        note(button, button->text(),
             button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&')),
             button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width());
    }
    for (QComboBox* list : window.findChildren<QComboBox*>()) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.rect = list->rect();
        option.frame = true;
        // The style's edit field leaves out the frame and the arrow. Every entry is measured
        // against it, not just the current one, since a user may choose any of them.
        const int room =
            list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list).width();
        for (int i = 0; i < list->count(); ++i)
            note(list, list->itemText(i), list->fontMetrics().horizontalAdvance(list->itemText(i)), room);
    }
    // A title may take the width of its box less 16 px: a box 200 px wide has room for 184.
    for (QGroupBox* group : window.findChildren<QGroupBox*>())
        note(group, group->title(), group->fontMetrics().horizontalAdvance(group->title()), group->width() - 16);
    for (QLabel* label : window.findChildren<QLabel*>())
        note(label, label->text(), label->sizeHint().width(), label->width());
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl"));
    int tabs = 0;
    // The tabs share one row, so it is the sum of their widths that has to fit, not each tab by
    // itself.
    for (int i = 0; i < pages->count(); ++i)
        tabs += pages->tabBar()->tabRect(i).width();
    if (tabs > pages->width())
        clipped << QStringLiteral("the page tabs need %1 px of %2").arg(tabs).arg(pages->width());
    return clipped;
}

// Faults on every page, then the captions that do not fit.
QStringList FitFaults(TMainForm& window)
{
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl"));
    QStringList faults;
    // Each page is brought to the front before it is checked, as the controls of a hidden page are
    // not visible. The first page is put back at the end, so later steps start from a known state.
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        faults += LayoutFaults(&window);
    }
    pages->setCurrentIndex(0);
    return faults + ClippedCaptions(window);
}

} // namespace

// Checks one language per process. The translations are loaded once into the application before
// any window exists; then every test function, and every row of its data, gets a fresh window from
// init() and loses it in cleanup(). What a test changes in the window thus does not reach the next
// one, but translators installed on the application do, so tests that touch them must put them
// back.
class TestLanguages : public QObject
{
    Q_OBJECT

    BatchFixture f;
    // The language the run is meant to show, taken from the environment. It is kept apart from
    // m_chosen so that the expectation does not come from the code under test.
    QString m_language;
    // What LoadTranslations reported for the system locale; languageFollowsTheLocale compares it
    // with m_language.
    TLanguage m_chosen = TLanguage::Designed;

    bool English() const { return m_language == QLatin1String("en"); }
    bool Russian() const { return m_language == QLatin1String("ru"); }

    // The text of this run's language: the designed one under C, the English or the Russian one.
    QString Expected(const char* designed, const char* english, const char* russian) const
    {
        // Neither English nor Russian means the C run, which takes the designed text. The literals
        // hold Cyrillic, hence the decoding as UTF-8.
        return QString::fromUtf8(English() ? english : Russian() ? russian : designed);
    }

    // The window as drawn, every text untranslated: the translators stand aside while it is made.
    std::unique_ptr<TMainForm> DesignedWindow(FakeDialogs::State& dialogs)
    {
        // Works because the translators are children of the application, where findChildren can
        // reach them. One owned elsewhere would stay installed and its translations would leak
        // into the designed window.
        const QList<QTranslator*> translators = qApp->findChildren<QTranslator*>();
        for (QTranslator* t : translators)
            QCoreApplication::removeTranslator(t);
        auto window = std::make_unique<TMainForm>(std::make_unique<FakeDialogs>(dialogs));
        // Put back as soon as the window is built, since its texts are taken by then and the rest
        // of the run needs the translators. Qt asks the translator installed last first, so the
        // order of this list matters.
        for (QTranslator* t : translators)
            QCoreApplication::installTranslator(t);
        window->show();
        // QVERIFY returns without a value and cannot be used in a function that returns a window,
        // hence qFatal, which ends the whole run.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the designed window did not show");
        return window;
    }

    QWidget* Control(const QString& name) const
    {
        // A control that was renamed or removed stops the run here with its name, so callers need
        // not check for null.
        QWidget* widget = f.form->findChild<QWidget*>(name);
        if (!widget)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }

private slots:
    void initTestCase()
    {
        m_language = qEnvironmentVariable("ZARVO_LANGUAGE");
        QVERIFY2(m_language == "C" || m_language == "en" || m_language == "ru", "ZARVO_LANGUAGE is not set");
        // The font comes before any window, because the widths that ClippedCaptions measures
        // depend on it.
        ApplyDesignFont(); // as the program does
        // Must run before the first OpenWindow(), as a window takes its texts while it is built.
        // The system locale follows LC_ALL, which is how each run gets its language.
        m_chosen = LoadTranslations(*qApp, QLocale::system());
        QVERIFY(f.Prepare());
    }
    // Qt Test calls this before every test function and every data row, and skips that test when
    // the check fails.
    void init() { QVERIFY(f.OpenWindow()); }
    void cleanup() { f.form.reset(); }

    void languageFollowsTheLocale()
    {
        // Catches a run whose locale and expected language disagree, for instance when the system
        // lacks the locale that LC_ALL names.
        const TLanguage expected = English() ? TLanguage::English : Russian() ? TLanguage::Russian : TLanguage::Designed;
        QVERIFY2(m_chosen == expected, qPrintable("LC_ALL=" + qEnvironmentVariable("LC_ALL")));
    }

    // Qt's rules pick the language from the locale's list; whatever is not Russian reads English.
    void languageChosenForEachLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        // Carried as an int so that a failed comparison prints the values.
        QTest::addColumn<int>("language");
        QTest::newRow("C") << QLocale::c() << int(TLanguage::Designed);
        QTest::newRow("ru_RU") << QLocale("ru_RU") << int(TLanguage::Russian);
        // The language decides, not the country: ru_UA reads Russian while uk_UA below reads
        // English.
        QTest::newRow("ru_UA") << QLocale("ru_UA") << int(TLanguage::Russian);
        QTest::newRow("en_US") << QLocale("en_US") << int(TLanguage::English);
        QTest::newRow("en_GB") << QLocale("en_GB") << int(TLanguage::English);
        QTest::newRow("de_DE") << QLocale("de_DE") << int(TLanguage::English);
        QTest::newRow("uk_UA") << QLocale("uk_UA") << int(TLanguage::English);
    }

    void languageChosenForEachLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, language);
        // Remembers the translators this run started with. The call below adds more to the same
        // application, and only those may go again; otherwise the following tests would see the
        // language of the last locale tried.
        const QList<QTranslator*> before = qApp->findChildren<QTranslator*>();
        QCOMPARE(int(LoadTranslations(*qApp, locale)), language);
        for (QTranslator* added : qApp->findChildren<QTranslator*>())
            if (!before.contains(added)) {
                QCoreApplication::removeTranslator(added);
                delete added;
            }
    }

    void captionOnEachPage_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("expected");
        // The designed captions are Russian already, so the same text serves as the expectation
        // for both the C and the Russian run, and only English differs.
        const auto row = [this](const char* control, const char* designed, const char* english) {
            QTest::newRow(control) << QString::fromLatin1(control) << Expected(designed, english, designed);
        };
        row("btAdd", "&Добавить", "&Add");
        row("gbOutput", "Каталог вывода", "Output folder");
        row("TabGeneral", "Основные", "General");
        row("rbCBR", "Режим CBR :", "CBR mode:");
        // For a combo box the expected text is the entry selected when the window opens.
        row("cbDRC", "Нет", "None");
        row("TabLevels", "Уровни", "Levels");
        row("TntLabel8", "Центральный канал :", "Centre level:");
        row("TntTabSheet3", "Фильтры и перекрытия", "Filters and overrides");
        row("chREOF", "Читать до конца файла.", "Read to the end of the file.");
        row("cbAudioCoding", "Не выбрано", "From the file");
        row("TabMisc", "Дополнительно", "Advanced");
        row("TntLabel16", "Блок коммутации :", "Block switching:");
        row("cbEXMode", "Игнорировать", "Not indicated");
        row("cbReMatrix", "Mid/Side", "Mid/Side");
    }

    void captionOnEachPage()
    {
        QFETCH(QString, control);
        QFETCH(QString, expected);
        // A combo box has no entry under its bare name, so the lookup gives an empty string, which
        // the current text then replaces.
        QString shown = Captions(*f.form).value(control);
        if (auto* list = qobject_cast<QComboBox*>(Control(control)))
            shown = list->currentText();
        QCOMPARE(shown, expected);
    }

    // Russian and C show the window as drawn; English leaves no Russian word behind.
    void everyCaptionInItsLanguage()
    {
        FakeDialogs::State dialogs;
        // The designed window lives only until the end of this statement; the map holds its own
        // strings and stays valid.
        const QMap<QString, QString> designed = Captions(*DesignedWindow(dialogs));
        const QMap<QString, QString> shown = Captions(*f.form);
        // The same controls must exist in both windows. This is checked first and in every
        // language, so that a missing control is not taken for a wrong text.
        QCOMPARE(shown.keys(), designed.keys());
        if (!English()) {
            QCOMPARE(shown, designed);
            return;
        }
        QStringList russian;
        for (auto it = shown.begin(); it != shown.end(); ++it)
            if (HasCyrillic(it.value()))
                russian << it.key() + " \"" + it.value() + "\"";
        // These texts belong to menus and to the button's other state, so Captions cannot find
        // them in a window at rest; they are asked for directly.
        QStringList menus{TStopControl::StopCaption(), TDefaultsMenu::Caption(), TOutputChoice::SubmenuCaption(),
                          TOutputChoice::TitleTag(TOutputForm::FilmReplaced), TAudioTrackMenu::SubmenuCaption()};
        for (TOutputForm form : {TOutputForm::Ac3File, TOutputForm::FilmWithAc3, TOutputForm::FilmReplaced})
            menus << TOutputChoice::Caption(form) << TOutputChoice::ToolTip(form);
        for (const QString& text : menus)
            if (HasCyrillic(text))
                russian << text;
        QVERIFY2(russian.isEmpty(), qPrintable(russian.join("; ")));
    }

    void captionsFitTheirControls()
    {
        // Faults the drawn window has already (check boxes 16 px apart and 17 high touch) do not
        // count; any other is the translation's.
        FakeDialogs::State dialogs;
        // The baseline for the comparison below. Faults are compared as whole strings with their
        // text and pixel counts, so a caption that was clipped before but now needs a different
        // width counts as new.
        const QStringList designed = FitFaults(*DesignedWindow(dialogs));
        QStringList added;
        for (const QString& fault : FitFaults(*f.form))
            if (!designed.contains(fault))
                added << fault;
        // The Encode button reads Stop while a batch runs.
        auto* encode = f.EncodeButton();
        // The caption is set by hand, so no batch has to run. Only faults of this button are added
        // afterwards, because the others were already compared with the designed window.
        encode->setText(TStopControl::StopCaption());
        for (const QString& fault : ClippedCaptions(*f.form))
            if (fault.startsWith(QLatin1String("btEncode")))
                added << fault;
        QVERIFY2(added.isEmpty(), qPrintable(added.join("; ")));
    }

    // Every control explains itself as a tooltip, and the same words to a screen reader.
    void everyControlExplained()
    {
        QStringList faults;
        QList<QWidget*> controls;
        // Takes the controls that can have the keyboard focus. The file list has its own check
        // below, while the tab widget and the children of its tab bar, such as scroll buttons, are
        // not options.
        for (QWidget* w : f.form->findChildren<QWidget*>())
            if (Named(w) && w->focusPolicy() != Qt::NoFocus && w->objectName() != "InputList" &&
                !qobject_cast<QTabWidget*>(w) && !qobject_cast<QTabBar*>(w->parentWidget()))
                controls << w;
        // Guards against an empty pass: if the filter above matched too little, the loop would
        // find no faults and the test would prove nothing.
        QVERIFY(controls.size() >= 35); // the 30 option controls, four buttons, the output folder
        for (QWidget* w : controls) {
            const QString description = w->accessibleDescription();
            // The tooltip may be rich text while the description is plain, so the markup is
            // removed before the two are compared.
            if (description.isEmpty() || QTextDocumentFragment::fromHtml(w->toolTip()).toPlainText() != description)
                faults << w->objectName() + " has no tooltip or one unlike its description";
            else if (HasCyrillic(description) != Russian())
                faults << w->objectName() + " is explained in another language: " + description.left(40);
        }
        // A label that names a control must show the same tooltip, so that pointing at either
        // gives the same help.
        for (QLabel* label : f.form->findChildren<QLabel*>())
            if (label->buddy() && label->toolTip() != label->buddy()->toolTip())
                faults << label->objectName() + " does not explain " + label->buddy()->objectName();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));

        // The list's own tooltip stays free for the file's facts.
        QCOMPARE(f.list->toolTip(), QString());
        QCOMPARE(f.list->accessibleDescription(), TOptionTips::ListTip());
    }

    void codesAreExplained_data()
    {
        QTest::addColumn<QString>("control");
        // Switch names and values are the same in every language, so one list of mentions serves
        // all three runs.
        QTest::addColumn<QStringList>("mentions");
        QTest::newRow("bandwidth") << "edBandwidth" << QStringList{"-w", "-1", "-2", "60"};
        QTest::newRow("DRC profile") << "cbDRC" << QStringList{"-dynrng", "Light", "Std"};
        QTest::newRow("centre mix") << "cbCenterMix2" << QStringList{"-ltrtcmix", "-3", "-inf"};
        QTest::newRow("Dolby Surround") << "cbDolbySur" << QStringList{"-dsur", "0", "2"};
        QTest::newRow("coding mode") << "cbAudioCoding" << QStringList{"-acmod", "1+1", "3/2"};
        QTest::newRow("threads") << "edThread" << QStringList{"-threads", "256"};
    }

    void codesAreExplained()
    {
        QFETCH(QString, control);
        QFETCH(QStringList, mentions);
        const QString description = Control(control)->accessibleDescription();
        for (const QString& mention : mentions)
            QVERIFY2(description.contains(mention), qPrintable(mention + " missing from: " + description));
        // The word around the codes does change with the language, which shows that the
        // explanation itself was translated.
        QVERIFY(description.contains(Expected("Switch", "Switch", "Ключ")));
    }

    void tooltipShowsOverItsControl()
    {
        QWidget* drc = Control("cbDRC");
        const QPoint at = drc->rect().center();
        // Sent straight to the control, so the test needs neither a mouse pointer nor the usual
        // delay. The event carries the same point twice, in the control's and in screen
        // coordinates.
        QHelpEvent help(QEvent::ToolTip, at, drc->mapToGlobal(at));
        QApplication::sendEvent(drc, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), drc->toolTip());
        QVERIFY(QToolTip::text().contains(Expected("compression", "compression", "Сжатие")));

        // The empty list says what it is for.
        const QPoint inList = f.list->viewport()->rect().center();
        // The fresh window's list is cleared all the same, since the general tooltip belongs to a
        // list without files.
        f.list->clear();
        QHelpEvent overList(QEvent::ToolTip, inList, f.list->viewport()->mapToGlobal(inList));
        // In a scroll area the viewport under the pointer receives the event, not the list widget
        // itself.
        QApplication::sendEvent(f.list->viewport(), &overList);
        // The tooltip of the previous control may still be up, so this waits for the text to
        // change rather than for a tooltip to show.
        QTRY_COMPARE(QToolTip::text(), TOptionTips::ListTooltip());
        // Tooltips belong to the application and not to the window, so one left open could reach
        // into the next test.
        QToolTip::hideText();
    }

    void stopQuestionAndClosingMessage_data()
    {
        // The answer given to the stop question. Both rows press the button twice; only this
        // answer decides how the batch ends.
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("closing");
        QTest::addColumn<QString>("state");
        QTest::newRow("declined: the batch goes on")
            << false << Expected("Encoding finished successfully !", "Encoding finished successfully !",
                                 "Кодирование успешно завершено !")
            << Expected("Done", "Done", "Готово");
        QTest::newRow("stopped") << true
                                 << Expected("Encoding stopped: 0 done, 1 stopped, 0 failed.",
                                             "Encoding stopped: 0 done, 1 stopped, 0 failed.",
                                             "Кодирование остановлено: готово 0, остановлено 1, с ошибкой 0.")
                                 << Expected("Stopped", "Stopped", "Остановлено");
    }

    void stopQuestionAndClosingMessage()
    {
        QFETCH(bool, stop);
        QFETCH(QString, closing);
        QFETCH(QString, state);
        // The pause keeps the encoder busy, so that the second press still meets a running batch.
        f.Script("pause 600\noutput AC3\n");
        f.AddEntries({"a.wav"});
        // Set before the button is pressed again, because the question is answered at once from
        // this list.
        f.dialogs.confirmAnswers = {stop};
        f.Encode();
        QCOMPARE(f.EncodeButton()->text(), Expected("О&становить", "&Stop", "О&становить"));
        // Waits until the encoder has really been started. A stop pressed earlier could end the
        // batch before there was a file to abandon.
        QTRY_COMPARE(f.Runs().size(), 1);
        // The same button again, which now reads Stop and so asks instead of starting a batch.
        f.Encode();
        // Exactly one question in all, which also shows that the first press asked nothing.
        QCOMPARE(f.dialogs.questions,
                 QStringList{Expected("Stop encoding?\n\nThe file being encoded is abandoned and its unfinished "
                                      "output removed; the files after it are not encoded.",
                                      "Stop encoding?\n\nThe file being encoded is abandoned and its unfinished "
                                      "output removed; the files after it are not encoded.",
                                      "Остановить кодирование?\n\nКодируемый файл будет брошен, а его незаконченный "
                                      "выходной файл удалён; файлы после него не будут закодированы.")});
        // The batch ends on its own time, after the pause or after the stop, so its end is waited
        // for instead of assumed.
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 10000);
        const FakeDialogs::Shown& shown = f.dialogs.messages.front();
        QCOMPARE(shown.text, closing);
        QCOMPARE(shown.caption, Expected("Information", "Information", "Информация"));
        QCOMPARE(f.States(), QStringList{state});
        QCOMPARE(f.EncodeButton()->text(), Expected("&Кодировать", "&Encode", "&Кодировать"));
        // The second line depends on the outcome: a finished batch names the folder it wrote to,
        // while a stopped one says that nothing was written.
        if (!stop)
            QCOMPARE(shown.informative,
                     Expected("1 file written to ", "1 file written to ", "Записано 1 файл в ") + f.outDir);
        else
            QCOMPARE(shown.informative,
                     Expected("No file was written.", "No file was written.", "Ни один файл не записан."));
    }

    // The window's own words around the encoder's: the measured loudness in the details, and
    // what a drop passed over.
    void detailsAndSkippedNamesInTheWindowsLanguage()
    {
        // The doubled backslash leaves a written \n inside the script's print command, while the
        // plain newline ends a script line. The run thus prints a loudness line and a warning,
        // then makes its output.
        f.Script("print loudness: -21.9 LKFS, dialogue level 22\\n\nprint warning: clipping\\n\noutput AC3\n");
        f.AddEntries({"a.wav"});
        f.Encode();
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 10000);
        const QString details = f.dialogs.messages.front().details;
        // The encoder prints its loudness line in English, and the window repeats it in its own
        // language: the figures -21.9 and 22 stay, the words around them change.
        const QString header = Expected("(Done with warnings; -21.9 LKFS, dialogue level 22)",
                                        "(Done with warnings; -21.9 LKFS, dialogue level 22)",
                                        "(Готово с предупреждениями; -21.9 LKFS, уровень диалога 22)");
        QVERIFY2(details.contains(header), qPrintable(details));

        const QString notes = f.Input("notes.txt");
        // Two files fail for different reasons: a text file that is no audio, and a name in the
        // temporary folder that was not created. The message gives the total and then a count for
        // each reason.
        f.form->WMDropFiles({QUrl::fromLocalFile(notes), QUrl::fromLocalFile(f.tmp.filePath("none.wav"))});
        QCOMPARE(f.form->findChild<TStatusBar*>("StatusBar")->panelText(0),
                 Expected("2 files skipped: not audio (1), not found (1)", "2 files skipped: not audio (1), not found (1)",
                          "Пропущено 2 файла: не аудио (1), не найдено (1)"));
    }

    void missingOutputFolderQuestion()
    {
        const QString missing = f.tmp.filePath("new/");
        // The path is typed into the field and the folder is not created, so the press below has
        // to ask before anything else happens.
        f.form->findChild<QLineEdit*>("edOutput")->setText(missing);
        f.AddEntries({"a.wav"});
        f.Encode(); // answered No: nothing is encoded
        QCOMPARE(f.dialogs.questions,
                 QStringList{Expected("The output folder %1 does not exist.\n\nCreate it?",
                                      "The output folder %1 does not exist.\n\nCreate it?",
                                      "Каталог вывода %1 не существует.\n\nСоздать его?")
                                 .arg(missing)});
        QCOMPARE(TUserDialogs::OpenFolderCaption(), Expected("Open Folder", "Open Folder", "Открыть папку"));
    }

    // Qt's own buttons speak the window's language: the closing message's details button.
    void detailsButtonInTheWindowsLanguage()
    {
        // The box is never shown. Setting the detailed text is enough to add the details button,
        // whose caption comes from Qt's own translation and not from the program's.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("x"), QStringLiteral("y"), QMessageBox::Ok);
        box.setDetailedText(QStringLiteral("details"));
        QStringList texts;
        for (const QAbstractButton* button : box.buttons())
            texts << button->text();
        QVERIFY2(texts.contains(Expected("Show Details...", "Show Details...", "Показать подробности...")),
                 qPrintable(texts.join(", ")));
    }

    void missingEncoderMessage()
    {
        QTemporaryDir empty;
        // Points the window at a folder that is empty, so the encoder cannot be found there and
        // the start fails.
        f.form->setEncoderFolder(empty.path() + '/');
        f.AddEntries({"a.wav"});
        f.Encode();
        // One message for the failed start, with no closing message of a batch after it.
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages[0].text,
                 Expected("Cannot start the process...\r\nZarvo.exe must be in the same folder of this GUI.",
                          "Cannot start the process...\r\nZarvo.exe must be in the same folder of this GUI.",
                          "Не удаётся запустить процесс...\r\nZarvo.exe должен лежать в одной папке с этой программой."));
    }

    void fileHint_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QStringList>("lines");
        WavFront stereo; // 16-bit stereo at 44.1 kHz
        // 36232560 bytes at 176400 bytes a second make 205.4 s, and the fraction is dropped:
        // 00:03:25. The bit rate is 176400 * 8 = 1411200 bits, shown as 1411 kbps. The designed
        // text has no line for the sample size, so the C run expects one line less.
        QTest::newRow("stereo, 205.4 s")
            << UsualHeader(36232560, stereo)
            << Expected("Channels: 2\nBitrate: 1411 kbps\nSampling-Rate: 44100 hz\nDuration: 00:03:25",
                        "Channels: 2\nBit rate: 1411 kbps\nSampling rate: 44100 Hz\nSample size: 16 bits\nDuration: 00:03:25",
                        "Каналы: 2\nБитрейт: 1411 кбит/с\nЧастота дискретизации: 44100 Гц\nРазрядность: 16 бит\n"
                        "Длительность: 00:03:25")
                   .split('\n');
        WavFront mono;
        mono.channels = 1;
        mono.samplesPerSec = 8000;
        // One byte per sample: 8000 bytes a second make 64 kbps, and 8000 * 3600 bytes last one
        // hour. From an hour on the hours are shown without a leading zero. The designed text also
        // has a singular, "Channel: 1".
        mono.avgBytesPerSec = 8000;
        mono.blockAlign = 1;
        mono.bitsPerSample = 8;
        QTest::newRow("mono, one hour") << UsualHeader(8000 * 3600, mono)
                                        << Expected("Channel: 1\nBitrate: 64 kbps\nSampling-Rate: 8000 hz\nDuration: 1:00:00",
                                                    "Channels: 1\nBit rate: 64 kbps\nSampling rate: 8000 Hz\nSample size: 8 bits\nDuration: 1:00:00",
                                                    "Каналы: 1\nБитрейт: 64 кбит/с\nЧастота дискретизации: 8000 Гц\n"
                                                    "Разрядность: 8 бит\nДлительность: 1:00:00")
                                               .split('\n');
        // Only the channel count changes; the other fields stay those of the stereo file. A single
        // expected line tells fileHint to compare just the first one.
        WavFront strange = stereo;
        strange.channels = 256;
        QTest::newRow("256 channels") << UsualHeader(176400, strange)
                                      << QStringList{Expected("Channels: Unknown", "Channels: unknown", "Каналы: неизвестно")};
    }

    void fileHint()
    {
        QFETCH(QByteArray, header);
        QFETCH(QStringList, lines);
        const QString path = f.tmp.filePath("hint.wav");
        QVERIFY(WriteFile(path, header));
        TWAVfile wav;
        // The hint separates its lines with CR LF, while the expectations above are written and
        // split with a plain newline.
        const QStringList shown = FileInfoHint(wav, path).split("\r\n");
        // A row with one line checks the start of the hint only and leaves the rest open; any
        // other row must match line for line.
        if (lines.size() == 1)
            QCOMPARE(shown.front(), lines.front());
        else
            QCOMPARE(shown, lines);
    }

    // A film's hint: FFmpeg's layout names and our own lines in the window's language; the
    // names of formats and codecs are FFmpeg's own.
    void filmHint_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("shown");
        QTest::newRow("5.1(side)") << "5.1(side)" << Expected("5.1(side)", "5.1(side)", "5.1, боковые");
        QTest::newRow("stereo") << "stereo" << Expected("stereo", "stereo", "стерео");
        QTest::newRow("7.1: a number reads alike") << "7.1" << QString("7.1");
        // For a layout without a name of its own, the speakers in the brackets are kept and the
        // count before them is dropped, since the hint already gives the number of channels.
        QTest::newRow("unnamed: its speakers") << "3 channels (FL+FR+LFE)" << QString("FL+FR+LFE");
        QTest::newRow("unknown passes through") << "9.1.6" << QString("9.1.6");
    }

    void filmHint()
    {
        QFETCH(QString, layout);
        QFETCH(QString, shown);
        // Filled in by hand, with no film opened, so the test covers the wording alone and not the
        // reading of files.
        MediaFacts film;
        film.container = "Matroska / WebM";
        film.codec = "ATSC A/52B (AC-3, E-AC-3)";
        film.channels = 6;
        film.layout = layout;
        film.sampleRate = 48000;
        // 5400 s is one hour and a half, shown as 1:30:00.
        film.seconds = 5400;
        film.audioStreams = 2;
        // The first track has no title and its line shows none; the second puts its title in the
        // quotation marks of the language. The row's layout goes into the first track, while the
        // second stays stereo, which is translated in every row.
        film.streams = {{1, "eng", "", film.codec, 6, layout, 48000, 0}, {2, "fra", "Commentaire", "AAC", 2, "stereo", 48000, 0}};
        // Matches the number of the first track, which therefore gets the filled mark; the other
        // gets the hollow one.
        film.mainStream = film.encodedStream = 1;
        QCOMPARE(MediaInfoText(film).split("\r\n"),
                 QStringList({Expected("Format: Matroska / WebM, ATSC A/52B (AC-3, E-AC-3)",
                                       "Format: Matroska / WebM, ATSC A/52B (AC-3, E-AC-3)",
                                       "Формат: Matroska / WebM, ATSC A/52B (AC-3, E-AC-3)"),
                              Expected("Channels: 6 (%1)", "Channels: 6 (%1)", "Каналы: 6 (%1)").arg(shown),
                              Expected("Sampling rate: 48000 Hz", "Sampling rate: 48000 Hz",
                                       "Частота дискретизации: 48000 Гц"),
                              Expected("Duration: 1:30:00", "Duration: 1:30:00", "Длительность: 1:30:00"),
                              Expected("Audio tracks: 2 (● is encoded)", "Audio tracks: 2 (● is encoded)",
                                       "Звуковых дорожек: 2 (● — кодируемая)"),
                              Expected("● 1: eng, ATSC A/52B (AC-3, E-AC-3), channels: 6 (%1), 48000 Hz",
                                       "● 1: eng, ATSC A/52B (AC-3, E-AC-3), channels: 6 (%1), 48000 Hz",
                                       "● 1: eng, ATSC A/52B (AC-3, E-AC-3), каналы: 6 (%1), 48000 Гц")
                                  .arg(shown),
                              Expected("○ 2: fra, “Commentaire”, AAC, channels: 2 (stereo), 48000 Hz",
                                       "○ 2: fra, “Commentaire”, AAC, channels: 2 (stereo), 48000 Hz",
                                       "○ 2: fra, «Commentaire», AAC, каналы: 2 (стерео), 48000 Гц")}));
    }

    void unreadableFileHint()
    {
        const QString path = f.tmp.filePath("empty.flac");
        // A file of no bytes: it exists and can be opened, so the reason given must be that it is
        // empty and not that it is missing.
        QVERIFY(WriteFile(path, {}));
        QCOMPARE(FileFactsText(ReadFileFacts(path)),
                 Expected("Cannot be encoded: the file is empty", "Cannot be encoded: the file is empty",
                          "Кодирование невозможно: файл пуст"));
        TFileFacts refused;
        // The problem is set directly, without a file. The large rate must come out as plain
        // digits, with neither grouping nor an exponent.
        refused.problem = {THintProblem::SampleRate, 2000000000, {}};
        QCOMPARE(FileFactsText(refused),
                 Expected("Cannot be encoded: the sample rate of 2000000000 Hz lies outside the 1 to 768 kHz of audio",
                          "Cannot be encoded: the sample rate of 2000000000 Hz lies outside the 1 to 768 kHz of audio",
                          "Кодирование невозможно: частота дискретизации 2000000000 Гц лежит вне звуковых 1–768 кГц"));
    }
};

// The tests open real widgets and tooltips, so this needs the main function that makes a full
// QApplication.
QTEST_MAIN(TestLanguages)
#include "tst_languages.moc"
