#include "app/UMain.h"
#include "app/statusbar.h"
#include "engine/doscommand.h"
#include "../window/fakedialogs.h"
#include "standin/standin.h"
#include "standin/standinlog.h"
#include "util/nativenames.h"
#include "util/startarguments.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList DefaultSwitches = {"-b", "384", "-dynrng", "5", "-dmixmod", "0", "-dsur", "0", "-cmix", "0",
                                     "-ltrtcmix", "4", "-lorocmix", "4", "-smix", "0", "-ltrtsmix", "4",
                                     "-lorosmix", "4", "-readtoeof", "1", "-m", "1", "-dsurexmod", "0",
                                     "-dheadphon", "0", "-adconvtyp", "0"};

QList<QByteArray> Bytes(const QStringList& texts)
{
    QList<QByteArray> bytes;
    for (const QString& t : texts)
        bytes << t.toUtf8();
    return bytes;
}

} // namespace

class TestBatch : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString encoderDir, outDir, logPath, scriptPath;
    FakeDialogs::State dialogs;
    std::unique_ptr<TMainForm> form;
    QListWidget* list = nullptr;
    TStatusBar* status = nullptr;
    QProgressBar* bar = nullptr;

    void script(const QByteArray& text)
    {
        QFile f(scriptPath);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QString input(const QString& name)
    {
        const QString path = tmp.path() + "/in/" + name;
        QDir().mkpath(path.left(path.lastIndexOf('/')));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }

    void addEntries(const QStringList& paths)
    {
        for (const QString& p : paths)
            list->addItem(p);
        form->findChild<QPushButton*>("btEncode")->setEnabled(true);
    }

    QList<StandinRun> runs() const { return ReadStandinLog(logPath); }

    QStringList runInputs() const
    {
        QStringList inputs;
        for (const StandinRun& r : runs())
            inputs << QString::fromUtf8(r.args.value(r.args.size() - 2));
        return inputs;
    }

    void encode() { QTest::mouseClick(form->findChild<QPushButton*>("btEncode"), Qt::LeftButton); }
    bool finished() const { return !dialogs.messages.isEmpty(); }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        encoderDir = tmp.path() + "/bin/";
        outDir = tmp.path() + "/out/";
        QDir().mkpath(encoderDir);
        QVERIFY(!InstallStandin(tmp.path() + "/bin").isEmpty());
        logPath = tmp.path() + "/runs.log";
        scriptPath = tmp.path() + "/script.txt";
        qputenv("ZARVO_STANDIN_LOG", logPath.toLocal8Bit());
        qputenv("ZARVO_STANDIN_SCRIPT", scriptPath.toLocal8Bit());
    }

    void init()
    {
        QFile::remove(logPath);
        QDir(outDir).removeRecursively();
        QDir().mkpath(outDir);
        script("output AC3\n");
        dialogs = {};
        form = std::make_unique<TMainForm>(std::make_unique<FakeDialogs>(dialogs));
        form->setEncoderFolder(encoderDir);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        list = form->findChild<QListWidget*>("InputList");
        status = form->findChild<TStatusBar*>("StatusBar");
        bar = form->findChild<QProgressBar*>("ProgressBar");
        form->findChild<QLineEdit*>("edOutput")->setText(outDir);
    }

    void cleanup() { form.reset(); }

    void missingEncoderChangesNothing()
    {
        form->setEncoderFolder(tmp.path() + "/nowhere/");
        QDir().mkpath(tmp.path() + "/nowhere/zarvo.exe"); // a folder of that name does not count
        addEntries({input("a.wav")});
        encode();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].icon, QMessageBox::Information);
        QCOMPARE(dialogs.messages[0].caption, QStringLiteral("Information"));
        QCOMPARE(dialogs.messages[0].text,
                 QStringLiteral("Cannot start the process...\r\nZarvo.exe must be in the same folder of this GUI."));
        QCOMPARE(bar->parentWidget(), form.get());
        QVERIFY(bar->isHidden());
        QCOMPARE(status->panelStyle(1), TStatusBar::psText);
        QVERIFY(runs().isEmpty());
    }

    void emptyListFinishesAtOnce()
    {
        encode(); // the button is disabled: nothing
        QVERIFY(dialogs.messages.isEmpty());
        form->btEncodeClick();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, QStringLiteral("Encoding finished successfully !"));
        QCOMPARE(dialogs.messages[0].icon, QMessageBox::NoIcon);
        QVERIFY(runs().isEmpty());
    }

    void encodesEveryEntryWithItsOwnCommand()
    {
        const QStringList inputs = {input("a.wav"), input(QString::fromUtf8("моя песня \"2\" $(x); `y`.wav")),
                                    input("-dash.wav")};
        addEntries(inputs);
        encode();
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
        QCOMPARE(dialogs.messages[0].text, QStringLiteral("Encoding finished successfully !"));

        const QList<StandinRun> all = runs();
        QCOMPARE(all.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QString output = outDir + QFileInfo(inputs[i]).completeBaseName() + ".ac3";
            QCOMPARE(all[i].args, Bytes(DefaultSwitches + QStringList{inputs[i], output}));
            QVERIFY(QFile::exists(output));
        }
        // The command as one text ends in the quoted paths of the last file.
        QVERIFY(EncoderCommand.endsWith(" \"" + inputs[2] + "\" \"" + outDir + "-dash.ac3\""));
        QVERIFY(EncoderCommand.startsWith("\"" + encoderDir + "zarvo.exe\" -b 384 -dynrng 5"));

        // After OK: bar hidden inside the status bar, texts emptied, panel 1 still owner-drawn.
        QVERIFY(bar->isHidden());
        QCOMPARE(bar->parentWidget(), status);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(status->panelText(0), QString());
        QCOMPARE(status->panelText(2), QString());
        QCOMPARE(status->panelStyle(1), TStatusBar::psOwnerDraw);
    }

    void outputNames()
    {
        QDir().mkpath(tmp.path() + "/in2");
        const QString first = input("same.wav");
        const QString second = tmp.path() + "/in2/same.wav";
        QFile(second).open(QIODevice::WriteOnly);
        const QString third = input("taken.wav");
        QFile(outDir + "taken.ac3").open(QIODevice::WriteOnly);
        QFile(outDir + "taken - 3.ac3").open(QIODevice::WriteOnly);
        addEntries({first, second, third, input("my.song.wav"), input("take1")});
        encode();
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
        QStringList outputs;
        for (const StandinRun& r : runs())
            outputs << QString::fromUtf8(r.args.last()).mid(outDir.size());
        QCOMPARE(outputs, (QStringList{"same.ac3", "same - 2.ac3", "taken - 4.ac3", "my.song.ac3", "take1.ac3"}));
    }

    // The encoder never replaces a file: each run of the list must find names of its own.
    void sameListRunThreeTimesMakesNewFiles()
    {
        addEntries({input("a.wav"), input("b.wav")});
        QStringList outputs;
        for (int run = 1; run <= 3; ++run) {
            encode();
            QTRY_COMPARE_WITH_TIMEOUT(dialogs.messages.size(), run, 10000);
            QCOMPARE(dialogs.messages.last().text, QStringLiteral("Encoding finished successfully !"));
        }
        for (const StandinRun& r : runs())
            outputs << QString::fromUtf8(r.args.last()).mid(outDir.size());
        QCOMPARE(outputs, (QStringList{"a.ac3", "b.ac3", "a - 1.ac3", "b - 2.ac3", "a - 2.ac3", "b - 3.ac3"}));
        QCOMPARE(QDir(outDir).entryList(QDir::Files).size(), 6);
    }

    void outputFolder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("folder typed without its separator") << "/out" << "/out/song.ac3" << true;
        QTest::newRow("empty: the input's own folder") << "" << "/in/song.ac3" << true;
    }

    void outputFolder()
    {
        QFETCH(QString, text);
        QFETCH(QString, output);
        QFETCH(bool, succeeds);
        form->findChild<QLineEdit*>("edOutput")->setText(text.isEmpty() ? text : tmp.path() + text);
        addEntries({input("song.wav")});
        encode();
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
        QCOMPARE(QString::fromUtf8(runs().value(0).args.last()), tmp.path() + output);
        QCOMPARE(QFile::exists(tmp.path() + output), succeeds);
        QCOMPARE(dialogs.messages[0].text, QStringLiteral("Encoding finished successfully !"));
    }

    // A missing output folder is asked about once, before any file, not failed file by file.
    void missingOutputFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("failure");
        QTest::newRow("Yes: created with its parents") << "/new/deeper/" << true << QString();
        QTest::newRow("typed without its separator") << "/new/deeper" << true << QString();
        QTest::newRow("No: nothing is encoded") << "/new/deeper/" << false << QString();
        QTest::newRow("cannot be created") << "/in/a.wav/sub/" << true << "Not a directory";
    }

    void missingOutputFolder()
    {
        QFETCH(QString, folder);
        QFETCH(bool, create);
        QFETCH(QString, failure);
        QDir(tmp.path() + "/new").removeRecursively();
        form->findChild<QLineEdit*>("edOutput")->setText(tmp.path() + folder);
        addEntries({input("a.wav"), input("b.wav")});
        dialogs.confirmAnswers = {create};
        encode();

        const QString shown = tmp.path() + (folder.endsWith('/') ? folder : folder + '/');
        QCOMPARE(dialogs.questions.size(), 1);
        QVERIFY2(dialogs.questions[0].contains(shown), qPrintable(dialogs.questions[0]));
        if (create && failure.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
            QCOMPARE(runs().size(), 2);
            QVERIFY(QFile::exists(shown + "a.ac3"));
            QVERIFY(QFile::exists(shown + "b.ac3"));
            QCOMPARE(dialogs.questions.size(), 1);
            return;
        }
        QTest::qWait(100);
        QVERIFY(runs().isEmpty());
        QVERIFY(!QFileInfo(shown).isDir());
        QCOMPARE(form->findChild<QPushButton*>("btEncode")->text(), QString::fromUtf8("&Кодировать"));
        if (failure.isEmpty()) {
            QVERIFY(dialogs.messages.isEmpty());
        } else {
            QCOMPARE(dialogs.messages.size(), 1);
            QCOMPARE(dialogs.messages[0].icon, QMessageBox::Warning);
            QVERIFY2(dialogs.messages[0].text.contains(shown) && dialogs.messages[0].text.contains(failure),
                     qPrintable(dialogs.messages[0].text));
        }
    }

    void progressShowsInTheStatusBar()
    {
        script("print progress: 5%\\rprogress:  7%\\r\n"
               "pause 600\n"
               "print noise\\r\\nprogress: 150%\\r\\n\n"
               "pause 600\n"
               "print progress: -3%\n"
               "pause 600\n");
        addEntries({input("a.wav")});
        encode();
        QVERIFY(!bar->isHidden());
        QCOMPARE(bar->parentWidget(), status);
        // The bar covers panel 1 less a strip of 5 pixels.
        const QRect panel = status->panelRect(1);
        QTRY_COMPARE(bar->geometry(), QRect(panel.left(), panel.top(), panel.width() - 5, panel.height()));
        QTRY_COMPARE(status->panelText(2), QStringLiteral(" 7%"));
        QCOMPARE(bar->value(), 7);
        QCOMPARE(status->panelText(0), ">> " + outDir + "a.ac3");
        QTRY_COMPARE(status->panelText(2), QStringLiteral("150%"));
        QCOMPARE(bar->value(), 100);
        QTRY_COMPARE(status->panelText(2), QStringLiteral("-3%"));
        QCOMPARE(bar->value(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
    }

    // When the next file starts, the title, the percentage and the bar all start it from 0,
    // before its first report as after.
    void theNextFileStartsFromZeroEverywhere()
    {
        script("[a.wav]\nprint progress: 100%\\r\\n\noutput AC3\n"
               "[b.wav]\npause 800\nprint progress: 40%\\r\\n\npause 400\noutput AC3\n");
        addEntries({input("a.wav"), input("b.wav")});
        encode();
        QTRY_COMPARE_WITH_TIMEOUT(status->panelText(0), ">> " + outDir + "b.ac3", 10000);
        QCOMPARE(form->windowTitle(), QString::fromUtf8("ZarvoGUI 1.4 — 2/2 · 0%"));
        QCOMPARE(status->panelText(2), QStringLiteral("0%"));
        QCOMPARE(bar->value(), 0);
        QTest::qWait(100); // nothing of the first file's arrives late
        QCOMPARE(bar->value(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(status->panelText(2), QStringLiteral("40%"), 10000);
        QCOMPARE(form->windowTitle(), QString::fromUtf8("ZarvoGUI 1.4 — 2/2 · 40%"));
        QCOMPARE(bar->value(), 40);
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
    }

    void failuresAreReported()
    {
        QFile notExecutable(encoderDir + "../bad/zarvo.exe");
        script("[bad]\neprint reading\\n\neprint error: cannot read bad.wav: not a WAV file\\n\nprint progress: 3%\\n\n"
               "exit 3\n[crash]\ncrash SEGV\n[*]\noutput AC3\n");
        addEntries({input("good.wav"), input("bad.wav"), input("crash.wav")});
        encode();
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
        const FakeDialogs::Shown& shown = dialogs.messages[0];
        QCOMPARE(shown.caption, QStringLiteral("Information"));
        QCOMPARE(shown.icon, QMessageBox::Warning);
        QVERIFY2(shown.text.startsWith("Encoding finished with errors: 2 of 3 files failed."), qPrintable(shown.text));
        QVERIFY2(shown.text.contains(tmp.path() + "/in/bad.wav: exit code 3"), qPrintable(shown.text));
        QVERIFY2(shown.text.contains("error: cannot read bad.wav: not a WAV file"), qPrintable(shown.text));
        QVERIFY2(shown.text.contains(tmp.path() + "/in/crash.wav: killed by signal 11 (SIGSEGV)"), qPrintable(shown.text));
        QVERIFY(!shown.text.contains("good.wav"));
    }

    void encoderThatCannotStart()
    {
        const QString dir = tmp.path() + "/noexec/";
        QDir().mkpath(dir);
        QFile f(dir + "zarvo.exe");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a program");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        form->setEncoderFolder(dir);
        addEntries({input("a.wav")});
        encode();
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.messages.size(), 2, 10000);
        // The queue has moved on before the runner reports the failure.
        QVERIFY(dialogs.messages[0].text.startsWith("Encoding finished with errors: 1 of 1 files failed."));
        QVERIFY(dialogs.messages[0].text.contains("could not be started"));
        QCOMPARE(dialogs.messages[1].icon, QMessageBox::Critical);
        QCOMPARE(dialogs.messages[1].text, EncoderCommand + " doesn't exist.");
    }

    void changesDuringABatchApplyFromTheNextFile()
    {
        script("pause 600\noutput AC3\n");
        addEntries({input("a.wav"), input("b.wav")});
        encode();
        QTRY_COMPARE(runs().size(), 1);
        form->findChild<QComboBox*>("cbCBR")->setCurrentIndex(15);
        form->findChild<QCheckBox*>("chREOF")->setChecked(false);
        form->findChild<QLineEdit*>("edOutput")->setText(tmp.path() + "/");
        list->addItem(input("added.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
        const QList<StandinRun> all = runs();
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0].args.mid(0, 2), Bytes({"-b", "384"}));
        QCOMPARE(all[1].args.mid(0, 2), Bytes({"-b", "448"}));
        QVERIFY(!all[1].args.contains("-readtoeof"));
        QCOMPARE(QString::fromUtf8(all[1].args.last()), tmp.path() + "/b.ac3");
        QVERIFY(QString::fromUtf8(all[2].args.value(all[2].args.size() - 2)).endsWith("added.wav"));
    }

    void removingDuringABatchSkipsNoListedEntry_data()
    {
        QTest::addColumn<int>("runningWhenRemoved");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("encoded");
        QTest::newRow("the running entry") << 0 << 0 << QStringList{"e0", "e1", "e2", "e3"};
        QTest::newRow("an entry before the running one") << 1 << 0 << QStringList{"e0", "e1", "e2", "e3"};
        QTest::newRow("a later entry") << 1 << 2 << QStringList{"e0", "e1", "e3"};
    }

    void removingDuringABatchSkipsNoListedEntry()
    {
        QFETCH(int, runningWhenRemoved);
        QFETCH(int, removed);
        QFETCH(QStringList, encoded);
        script("pause 600\noutput AC3\n");
        addEntries({input("e0.wav"), input("e1.wav"), input("e2.wav"), input("e3.wav")});
        encode();
        QTRY_COMPARE(runs().size(), runningWhenRemoved + 1);
        list->setCurrentRow(removed);
        QTest::mouseClick(form->findChild<QPushButton*>("btRemove"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
        QStringList names;
        for (const QString& in : runInputs())
            names << QFileInfo(in).completeBaseName();
        QCOMPARE(names, encoded);
    }

    void clearingDuringABatchAsksFirst_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("declined: the batch goes on") << false;
        QTest::newRow("confirmed: the batch stops and the list empties") << true;
    }

    void clearingDuringABatchAsksFirst()
    {
        QFETCH(bool, confirmed);
        script("pause 600\noutput AC3\n");
        addEntries({input("a.wav"), input("b.wav")});
        dialogs.confirmAnswers = {confirmed};
        encode();
        QTRY_COMPARE(runs().size(), 1);
        QTest::mouseClick(form->findChild<QPushButton*>("btClear"), Qt::LeftButton);
        QCOMPARE(dialogs.questions.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
        if (confirmed) {
            QCOMPARE(runs().size(), 1);
            QCOMPARE(list->count(), 0);
            QCOMPARE(dialogs.messages[0].text, QStringLiteral("Encoding stopped: 0 done, 2 stopped, 0 failed."));
            QVERIFY(!QFile::exists(outDir + "a.ac3"));
            QVERIFY(!form->findChild<QPushButton*>("btEncode")->isEnabled());
        } else {
            QCOMPARE(runs().size(), 2);
            QCOMPARE(list->count(), 2);
            QCOMPARE(dialogs.messages[0].text, QStringLiteral("Encoding finished successfully !"));
        }
    }

    void encodePressedDuringABatchIsIgnored()
    {
        script("pause 600\noutput AC3\n");
        addEntries({input("a.wav"), input("b.wav")});
        encode();
        QTRY_COMPARE(runs().size(), 1);
        encode();
        form->btEncodeClick();
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
        QCOMPARE(runInputs().size(), 2);
        QCOMPARE(dialogs.messages.size(), 1);
    }

    // Names that are not valid UTF-8 (here byte 0xFF) reach the encoder with their own bytes,
    // whichever way they came into the list.
    void namesThatAreNotUtf8KeepTheirBytes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("folder dropped") << "folder dropped";
        QTest::newRow("file dropped") << "file dropped";
        QTest::newRow("folder on the command line") << "folder on the command line";
        QTest::newRow("file on the command line") << "file on the command line";
    }

    void namesThatAreNotUtf8KeepTheirBytes()
    {
        QFETCH(QString, how);
        const QByteArray folder = QFile::encodeName(tmp.path()) + "/raw\xFF names";
        const QByteArray file = folder + "/song \xFF\xE9.wav";
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);

        const QByteArray named = how.startsWith("folder") ? folder : file;
        QList<QUrl> urls;
        if (how.endsWith("dropped")) {
            urls << QUrl::fromEncoded("file://" + named.toPercentEncoding("/"));
        } else {
            const char* argv[] = {"zarvogui", named.constData()};
            for (const QString& name : ParseStartArguments(ArgumentsOf(2, argv), QDir::currentPath()).names)
                urls << UrlFromFileName(name);
        }
        form->WMDropFiles(urls);
        QCOMPARE(list->count(), 1);
        encode();
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
        const QList<StandinRun> all = runs();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0].args.value(all[0].args.size() - 2), file);
        const QByteArray output = QFile::encodeName(outDir) + "song \xFF\xE9.ac3";
        QCOMPARE(all[0].args.last(), output);
        QCOMPARE(dialogs.messages[0].text, QStringLiteral("Encoding finished successfully !"));
        // Qt's own clean-up cannot name them.
        QCOMPARE(::unlink(output.constData()), 0);
        QCOMPARE(::unlink(file.constData()), 0);
        QCOMPARE(::rmdir(folder.constData()), 0);
    }

    void closingDuringABatchEndsTheEncoder()
    {
        script("ignore TERM\nhang\n");
        addEntries({input("a.wav"), input("b.wav")});
        encode();
        QTRY_COMPARE(runs().size(), 1);
        const pid_t pid = pid_t(runs()[0].pid);
        QCOMPARE(::kill(pid, 0), 0);
        dialogs.confirmAnswers = {true}; // yes, stop
        QVERIFY(form->close());
        form.reset();
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0 && errno == ESRCH, 5000);
        QTest::qWait(100);
        QCOMPARE(runs().size(), 1);
        QVERIFY(dialogs.messages.isEmpty());
    }
};

QTEST_MAIN(TestBatch)
#include "tst_batch.moc"
