/*
 * Drives the main window's input list the way a user would and checks the entries, the output
 * folder, the Encode button, the status line and the file hint. Each test starts from a fresh
 * window whose file-open dialogs are answered from a script, while the folder browser is the real
 * one, answered by a timer. Files enter through a click on Add with a scripted answer, through
 * synthetic drag events, or through a direct call of the window's drop handler with parsed
 * command-line names. Hints arrive later from a reading thread, so those checks poll for the
 * expected text instead of comparing at once.
 */
#include "app/UMain.h"
#include "app/inputlistentries.h"
#include "app/statusbar.h"
#include "dialogs/OpenDirDialog.h"
#include "engine/inputfiles.h"
#include "fakedialogs.h"
#include "util/startarguments.h"
#include "../wav/wavbytes.h"

#include <QDir>
#include <QFileDialog>
#include <QHelpEvent>
#include <QTimer>
#include <QToolTip>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QElapsedTimer>

#include <atomic>
#include <sys/stat.h>
#include <QTest>

#include <sys/stat.h>

namespace {

// Acts on the folder browser once it is up, then lets its modal loop return.
void answerBrowser(std::function<void(QFileDialog&)> act)
{
    // Call this before the click that opens the browser: the click does not return until the
    // browser closes, so only a timer running inside its modal loop can act on it. The timer goes
    // on polling until a browser appears.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // A dialog can already be the active modal widget before it is on screen, so the poll
        // waits for both.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before acting, so that an event loop run inside act cannot fire the timer again
        // and answer twice. Deletion is deferred because this code runs inside the timer's own
        // signal.
        poll->stop();
        poll->deleteLater();
        act(*dialog);
    });
    poll->start(10);
}

} // namespace

// One object serves the whole run, while init() and cleanup() give each test function, and each
// row of its table, a new window.
class TestInputList : public QObject
{
    Q_OBJECT

private:
    // Declared before form, so it is destroyed after it: the window's FakeDialogs keeps a
    // reference to this object.
    FakeDialogs::State dialogs;
    std::unique_ptr<TMainForm> form;
    // These three point at children owned by form. They are valid from init() to cleanup() and
    // must be looked up again for each new window.
    QListWidget* list = nullptr;
    QLineEdit* output = nullptr;
    QPushButton* encode = nullptr;

    // The files the entries stand for.
    QStringList entries() const { return ListedFiles(list); }
    // What the entries show.
    QStringList shown() const
    {
        QStringList all;
        for (int i = 0; i < list->count(); ++i)
            all << list->item(i)->text();
        return all;
    }

    // Chooses files through the Add button. The answer has to be queued before the click, because
    // the dialog takes the front answer while the click is being handled. The entries are there on
    // return. The paths need not exist: Add lists them as given.
    void add(const QStringList& files)
    {
        dialogs.openAnswers.push_back(files);
        QTest::mouseClick(form->findChild<QPushButton*>("btAdd"), Qt::LeftButton);
    }

    // Drops the given URLs on the list, the way a file manager does.
    void drop(const QList<QUrl>& urls)
    {
        // Lives on the stack for the three events below, which sendEvent delivers before it
        // returns.
        QMimeData data;
        data.setUrls(urls);
        // An item view gets its drag and mouse events through its viewport, not through the list
        // widget itself.
        QWidget* target = list->viewport();
        const QPoint at = target->rect().center();
        // The order matters: a drop belongs to a drag that has entered and moved over the same
        // widget.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
    }

    void click(const char* button) { QTest::mouseClick(form->findChild<QPushButton*>(button), Qt::LeftButton); }

    // Shared by the whole run, unlike the window: a file made in one test or table row is still
    // there in the next.
    QTemporaryDir m_files;

    // An empty file of that name in the test's folder ("@" in a table stands for it); its path.
    QString file(const QString& name)
    {
        const QString path = m_files.filePath(name);
        // Lets a name contain folders: "d.wav/x" first makes a folder d.wav, then the file x in
        // it.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The first panel of the status bar, which tells how many dropped files were left out and why.
    // It is empty when none were.
    QString skippedLine() const { return form->findChild<TStatusBar*>("StatusBar")->panelText(0); }

private slots:
    void init()
    {
        // Drops answers that a failed test left queued. The object stays the same and only its
        // contents change, and it is reset before the new window takes its reference.
        dialogs = {};
        form = std::make_unique<TMainForm>(std::make_unique<FakeDialogs>(dialogs));
        form->show();
        // Clicks are aimed at item rectangles and keys need focus, so the window must really be on
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        list = form->findChild<QListWidget*>("InputList");
        output = form->findChild<QLineEdit*>("edOutput");
        encode = form->findChild<QPushButton*>("btEncode");
    }
    void cleanup() { form.reset(); }

    void addAppendsAndFollowsTheFirstChosenFile()
    {
        add({"/music/a/one.wav", "/music/a/two.wav"});
        QCOMPARE(dialogs.filters.size(), 1);
        // The space before and after the pattern makes sure a longer extension cannot pass for it;
        // the loop below does the same, with the closing bracket after the last one.
        QVERIFY2(dialogs.filters[0].startsWith("Audio and video files (*.wav *.flac ") &&
                     dialogs.filters[0].contains(" *.mkv ") && dialogs.filters[0].endsWith(");;Wav Files (*.wav)"),
                 qPrintable(dialogs.filters[0]));
        // The dialog offers every kind a drop takes.
        for (const QString& extension : MediaExtensions())
            QVERIFY2(dialogs.filters[0].contains(" *." + extension + (extension == MediaExtensions().last() ? ")" : " ")),
                     qPrintable(extension));
        QCOMPARE(entries(), (QStringList{"/music/a/one.wav", "/music/a/two.wav"}));
        // Adding selects the first entry, and the second Add below leaves the selection there.
        QCOMPARE(list->currentRow(), 0);
        QVERIFY(encode->isEnabled());
        QCOMPARE(output->text(), QStringLiteral("/music/a/"));

        // The folder the program put there follows the next Add's first file.
        add({"/other/three.wav", "/music/a/one.wav"});
        // The same path may be listed twice: the second Add appends one.wav again instead of
        // merging it.
        QCOMPARE(entries(), (QStringList{"/music/a/one.wav", "/music/a/two.wav", "/other/three.wav", "/music/a/one.wav"}));
        QCOMPARE(list->currentRow(), 0);
        // Add looks at its own first file, although /music/a/one.wav is still the first entry. A
        // drop behaves differently, see dropFollowsTheFirstListedEntry.
        QCOMPARE(output->text(), QStringLiteral("/other/"));
    }

    // What the user typed or browsed to is theirs: no Add, drop or Clear replaces it.
    void theUsersOutputFolderStays_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("then");
        // Two ways of setting the folder times four later actions gives eight rows. The action's
        // name also steers the test, which looks at how it starts and ends.
        for (const char* how : {"typed", "browsed"})
            for (const char* then : {"Add", "drop", "Clear", "Clear, then Add"})
                QTest::addRow("%s, then %s", how, then) << QString(how) << QString(then);
    }

    void theUsersOutputFolderStays()
    {
        QFETCH(QString, how);
        QFETCH(QString, then);
        QTemporaryDir mine;
        // With the closing slash, as the field shows a browsed folder.
        const QString folder = mine.path() + "/";
        add({"/music/a/one.wav"});
        if (how == "typed") {
            // Typed key by key, so that the field sees a user's edit and not a text set by the
            // program.
            output->clear();
            QTest::keyClicks(output, folder);
        } else {
            // Capturing by reference is fine here, because click("btOutput") returns only after
            // the browser has been answered.
            answerBrowser([&](QFileDialog& dialog) {
                dialog.setDirectory(mine.path());
                // Called by name through the meta-object, since accept is protected in
                // QFileDialog.
                QMetaObject::invokeMethod(&dialog, "accept");
            });
            click("btOutput");
        }
        QCOMPARE(output->text(), folder);

        // "Clear, then Add" matches both this test and the next one, so it runs both steps in that
        // order; "Clear" and "Add" alone match one each.
        if (then.startsWith("Clear"))
            click("btClear");
        if (then.endsWith("Add"))
            add({"/other/two.wav"});
        // A drop needs a file that exists, while the paths given to Add above are made up.
        if (then == "drop")
            drop({QUrl::fromLocalFile(file("dropped/three.wav"))});
        QCOMPARE(output->text(), folder);

        // Once the user empties the field, the program fills it again.
        output->clear();
        add({"/last/four.wav"});
        QCOMPARE(output->text(), QStringLiteral("/last/"));
    }

    void cancelledAddChangesNothing()
    {
        add({"/music/a/one.wav"});
        output->setText("/mine/");
        // No value means the dialog was cancelled, which is different from a list of no files.
        dialogs.openAnswers.push_back(std::nullopt);
        click("btAdd");
        QCOMPARE(entries(), QStringList{"/music/a/one.wav"});
        QCOMPARE(output->text(), QStringLiteral("/mine/"));
    }

    void removeDeletesTheSelectedEntryOnly()
    {
        add({"/a/0.wav", "/a/1.wav", "/a/2.wav"});
        list->setCurrentRow(1);
        click("btRemove");
        QCOMPARE(entries(), (QStringList{"/a/0.wav", "/a/2.wav"}));
        // With row 1 of three removed, the selection goes to row 0 (0.wav) and not to 2.wav, which
        // took the removed row's place.
        QCOMPARE(list->currentRow(), 0);

        click("btRemove");
        click("btRemove");
        QCOMPARE(list->count(), 0);
        // Only Clear disables Encode and empties the folder; removing the last entry one by one
        // does neither.
        QVERIFY2(encode->isEnabled(), "Remove leaves Encode as it was");
        QCOMPARE(output->text(), QStringLiteral("/a/"));

        click("btRemove"); // on an empty list
        QCOMPARE(list->count(), 0);
    }

    // The Delete key in the list removes as Удалить does, and only when the button may.
    void deleteKeyRemovesLikeTheButton()
    {
        add({"/a/0.wav", "/a/1.wav", "/a/2.wav"});
        list->setFocus();
        // Down moves from row 0, selected by the Add, to row 1, so the first Delete takes 1.wav
        // and the second, now on row 0, takes 0.wav.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 1);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(entries(), (QStringList{"/a/0.wav", "/a/2.wav"}));
        QCOMPARE(list->currentRow(), 0);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(entries(), QStringList{"/a/2.wav"});

        // With the button disabled the key must do nothing, so 2.wav stays.
        auto* remove = form->findChild<QPushButton*>("btRemove");
        remove->setEnabled(false);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(entries(), QStringList{"/a/2.wav"});
        // Needed for the check below: with the button still disabled, Delete would spare the entry
        // wherever the focus was, and the check would prove nothing.
        remove->setEnabled(true);

        // Elsewhere Delete is the field's own key.
        output->setText("/typed/");
        output->setFocus();
        // setText leaves the cursor at the end, where Delete has nothing to remove. At position 0
        // it takes the leading slash and "/typed/" becomes "typed/".
        output->setCursorPosition(0);
        QTest::keyClick(output, Qt::Key_Delete);
        QCOMPARE(entries(), QStringList{"/a/2.wav"});
        QCOMPARE(output->text(), QStringLiteral("typed/"));
    }

    void clearEmptiesListAndFolderAndDisablesEncode()
    {
        add({"/a/0.wav"});
        click("btClear");
        QCOMPARE(list->count(), 0);
        QCOMPARE(output->text(), QString()); // the folder the program put there
        QVERIFY(!encode->isEnabled());

        click("btClear"); // already empty
        QCOMPARE(list->count(), 0);
        QVERIFY(!encode->isEnabled());
    }

    void drops_data()
    {
        QTest::addColumn<QStringList>("made");    // files made in the test's folder first
        QTest::addColumn<QStringList>("dropped"); // "@" stands for the test's folder
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("skipped");

        const QStringList wav{"a.wav", "B.WAV", "c.Wav"};
        QTest::newRow("wav in any letter case") << wav << QStringList{"@a.wav", "@B.WAV", "@c.Wav"}
                                                << QStringList{"@a.wav", "@B.WAV", "@c.Wav"} << QString();
        const QStringList films{"@film.avi", "@film.MOV", "@dvd.vob", "@talk.wma", "@book.m4b", "@a.ape", "@b.mpg"};
        // The names to create are the dropped names without their "@".
        QTest::newRow("films and other audio")
            << QStringList(films).replaceInStrings("@", "") << films << films << QString();
        // Four of the five are skipped. "d.wav/x" is among them because the file's own name
        // decides, not the folder it lies in.
        QTest::newRow("other names skipped, and counted")
            << QStringList{"a.wave", "b.txt", "noext", "d.wav/x", "ok.wav"}
            << QStringList{"@a.wave", "@b.txt", "@noext", "@d.wav/x", "@ok.wav"} << QStringList{"@ok.wav"}
            << "4 files skipped: not audio";
        QTest::newRow("non-local url skipped")
            << QStringList{} << QStringList{"https://example.org/a.wav", "smb://host/share/b.wav"} << QStringList{}
            << "2 files skipped: not on this computer";
        // The name is never created, so it is skipped as missing even though its extension is
        // right.
        QTest::newRow("a name of nothing") << QStringList{} << QStringList{"@none/a.wav"} << QStringList{}
                                           << "1 file skipped: not found";
        const QStringList hard{QString::fromUtf8("моя песня \"1\" $x;.wav"), "line\nbreak.wav", "-dash.wav", "a:b.wav"};
        // The pattern matches only the very start of a string, so "line\nbreak.wav" gets one "@"
        // and none after its line break.
        const QStringList hardAt = QStringList(hard).replaceInStrings(QRegularExpression("^"), "@");
        QTest::newRow("hard names kept whole") << hard << hardAt << hardAt << QString();
        // The folder name has 200 characters and the file name 204, each within the usual limit of
        // 255 for one name, while the whole path is over 400.
        const QString deep = QString(200, u'x') + "/" + QString(200, u'y') + ".wav";
        QTest::newRow("long name not truncated") << QStringList{deep} << QStringList{"@" + deep}
                                                 << QStringList{"@" + deep} << QString();
        QTest::newRow("folder named .wav is a folder") << QStringList{"album.wav/1.wav"} << QStringList{"@album.wav/"}
                                                       << QStringList{"@album.wav/1.wav"} << QString();
    }

    void drops()
    {
        QFETCH(QStringList, made);
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, listed);
        QFETCH(QString, skipped);
        for (const QString& name : made)
            file(name);
        const QString at = m_files.path() + "/";
        QList<QUrl> urls;
        // fromLocalFile takes the name literally, so characters such as ";" or a line break
        // survive. Names without "@" are parsed as full addresses.
        for (const QString& name : dropped)
            urls << (name.startsWith('@') ? QUrl::fromLocalFile(at + name.mid(1)) : QUrl(name));
        // Only a leading "@" is replaced, in place, which gives the full paths the list should
        // report.
        listed.replaceInStrings(QRegularExpression("^@"), at);
        drop(urls);
        QCOMPARE(entries(), listed);
        QCOMPARE(skippedLine(), skipped);
        QCOMPARE(encode->isEnabled(), !listed.isEmpty());
        // The expected folder is the first listed path up to and including its last slash:
        // "/t/album.wav/1.wav" gives "/t/album.wav/". With nothing listed the field stays empty.
        QCOMPARE(output->text(), listed.isEmpty() ? QString() : listed.first().left(listed.first().lastIndexOf('/') + 1));
    }

    // Opening a pipe waits for a writer: a pipe named like audio must never reach the list, where
    // selecting it would read it.
    void aPipeIsNeverListed_data()
    {
        QTest::addColumn<bool>("fromCommandLine");
        QTest::newRow("dropped") << false;
        QTest::newRow("command line") << true;
    }

    void aPipeIsNeverListed()
    {
        QFETCH(bool, fromCommandLine);
        const QString pipe = m_files.filePath("x.flac");
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString song = file("song.wav");
        if (fromCommandLine) {
            QList<QUrl> urls;
            // Relative names are resolved against the test's folder, as they would be against the
            // working folder at start.
            for (const QString& name : ParseStartArguments({"x.flac", "song.wav"}, m_files.path()).names)
                urls << QUrl::fromLocalFile(name);
            form->WMDropFiles(urls);
        } else {
            drop({QUrl::fromLocalFile(pipe), QUrl::fromLocalFile(song)});
        }
        QCOMPARE(entries(), QStringList{song});
        QCOMPARE(skippedLine(), QStringLiteral("1 file skipped: not a regular file"));
        QTest::keyClick(list, Qt::Key_Down); // the window still answers
        // The folder outlives this row, and mkfifo fails when the name is taken, so the second row
        // depends on this removal.
        QFile::remove(pipe);
    }

    void dropFollowsTheFirstListedEntry()
    {
        add({"/first/one.wav"});
        // An empty field is what lets the program fill in a folder again. It then takes the first
        // entry's folder, not that of the file just dropped.
        output->clear();
        const QString dropped = file("dropped/two.wav");
        drop({QUrl::fromLocalFile(dropped)});
        QCOMPARE(entries(), (QStringList{"/first/one.wav", dropped}));
        QCOMPARE(output->text(), QStringLiteral("/first/"));
        QCOMPARE(list->currentRow(), 0);
    }

    // A folder of an album as a file manager or the command line hands it over.
    void folderAddsItsWavFilesSorted_data()
    {
        QTest::addColumn<bool>("fromCommandLine");
        QTest::newRow("dropped") << false;
        QTest::newRow("command line") << true;
    }

    void folderAddsItsWavFilesSorted()
    {
        QFETCH(bool, fromCommandLine);
        QTemporaryDir dir;
        const QString album = dir.filePath("album");
        // Chosen to tell sorting by number from sorting by character, which would put "10 end"
        // before "2 middle". The upper-case extension, the picture and the subfolder test the
        // filter and the descent.
        for (const char* name : {"10 end.wav", "2 middle.WAV", "1 start.wav", "cover.jpg", "cd2/1 again.wav"}) {
            QVERIFY(QDir().mkpath(QFileInfo(album + "/" + name).path()));
            QFile file(album + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString single = dir.filePath("single.wav");
        for (const QString& path : {single, dir.filePath("notes.txt")}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        if (fromCommandLine) {
            // What main() does with its arguments: relative names against the working folder.
            const StartArguments start = ParseStartArguments({"album/", "notes.txt", "single.wav"}, dir.path());
            QCOMPARE(start.action, TStartAction::OpenWindow);
            QList<QUrl> urls;
            for (const QString& name : start.names)
                urls << QUrl::fromLocalFile(name);
            form->WMDropFiles(urls);
        } else {
            drop({QUrl::fromLocalFile(album + "/"), QUrl::fromLocalFile(dir.filePath("notes.txt")),
                  QUrl::fromLocalFile(single)});
        }
        // The folder's own files come first in number order, then those of its subfolder, then the
        // next dropped item.
        QCOMPARE(entries(), (QStringList{album + "/1 start.wav", album + "/2 middle.WAV", album + "/10 end.wav",
                                         album + "/cd2/1 again.wav", single}));
        QCOMPARE(skippedLine(), QStringLiteral("2 files skipped: not audio")); // cover.jpg, notes.txt
        QCOMPARE(list->currentRow(), 0);
        QVERIFY(encode->isEnabled());
        QCOMPARE(output->text(), album + "/");
    }

    void dropWithoutInputFilesChangesNothing()
    {
        output->setText("/typed/");
        drop({QUrl::fromLocalFile(file("a.txt")), QUrl::fromLocalFile(file("a.ac3"))});
        QCOMPARE(list->count(), 0);
        // With more than one reason each gets its own count; with a single reason, as in the tests
        // above, the total is enough.
        QCOMPARE(skippedLine(), QStringLiteral("2 files skipped: not audio (1), already AC-3 (1)"));
        QCOMPARE(output->text(), QStringLiteral("/typed/"));
        QVERIFY(!encode->isEnabled());
    }

    void clickShowsTheHeaderAsHint()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath("tone.wav");
        {
            // 16-bit stereo at 44.1 kHz, 205.4 seconds of data declared.
            QByteArray header("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0", 24);
            // The length is given because the text contains zero bytes: 24 bytes, up to and
            // including the channel count.
            const auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
            // 44100 samples of 4 bytes make 176400 bytes a second, which is 1411 kbps, and
            // 36232560 / 176400 = 205.4 seconds. The file ends after these 44 bytes, so the
            // duration must come from the declared size.
            header += le32(44100) + le32(176400) + QByteArray("\x04\0\x10\0data", 8) + le32(36232560);
            QFile f(good);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(header);
        }
        add({good, dir.filePath("missing.wav")});
        QCOMPARE(list->toolTip(), QString()); // selecting from code reads nothing

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QTRY_COMPARE(list->toolTip(), QStringLiteral("Cannot be encoded: the file is not there (moved, renamed or deleted?)"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        // 205.4 seconds are cut to 205, which is 3 minutes and 25 seconds.
        QTRY_COMPARE(list->toolTip(),
                     QStringLiteral("Channels: 2\r\nBitrate: 1411 kbps\r\nSampling-Rate: 44100 hz\r\nDuration: 00:03:25"));

        click("btClear"); // the hint outlives the entries
        QVERIFY(!list->toolTip().isEmpty());
    }

    // Every click on an entry, the selected one too, and every move by the keys reads the file anew.
    void hintFollowsEveryClickAndKey()
    {
        QTemporaryDir dir;
        const auto wav = [&](const QString& name, quint32 rate) {
            // Only the sampling rate differs between these files, so the rate line of the hint
            // tells which file, and which state of it, was read.
            WavFront f;
            f.samplesPerSec = rate;
            const QString path = dir.filePath(name);
            if (!WriteFile(path, UsualHeader(1000, f)))
                qFatal("cannot write %s", qPrintable(path));
            return path;
        };
        // The third line of the hint, counted from 0.
        const auto rateShown = [&] { return list->toolTip().section("\r\n", 2, 2); };
        const auto clickEntry = [&](int row) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        };

        add({wav("a.wav", 8000), wav("b.wav", 22050), wav("c.wav", 48000)});
        QCOMPARE(list->toolTip(), QString()); // selecting from code reads nothing
        clickEntry(0); // already selected
        QTRY_COMPARE(rateShown(), QStringLiteral("Sampling-Rate: 8000 hz"));
        QTest::keyClick(list, Qt::Key_Down);
        QTRY_COMPARE(rateShown(), QStringLiteral("Sampling-Rate: 22050 hz"));
        QTest::keyClick(list, Qt::Key_Down);
        QTRY_COMPARE(rateShown(), QStringLiteral("Sampling-Rate: 48000 hz"));
        QTest::keyClick(list, Qt::Key_Up);
        QTRY_COMPARE(rateShown(), QStringLiteral("Sampling-Rate: 22050 hz"));
        wav("b.wav", 11025); // changed on disk: the next click on it tells
        clickEntry(1);
        QTRY_COMPARE(rateShown(), QStringLiteral("Sampling-Rate: 11025 hz"));

        // A press dragged to another entry is one click, for the entry it ends on.
        const QPoint from = list->visualItemRect(list->item(0)).center();
        const QPoint to = list->visualItemRect(list->item(2)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
        // A move event names no button of its own; the held left button goes into the set of
        // pressed buttons, which makes this a drag.
        QMouseEvent move(QEvent::MouseMove, to, list->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, to);
        QCOMPARE(list->currentRow(), 2);
        QTRY_COMPARE(rateShown(), QStringLiteral("Sampling-Rate: 48000 hz"));

        // After Clear, a file added and clicked shows its own facts, not the cleared file's.
        click("btClear");
        add({wav("d.wav", 32000)});
        clickEntry(0);
        QTRY_COMPARE(rateShown(), QStringLiteral("Sampling-Rate: 32000 hz"));
    }

    // A read that hangs (a pipe, a network mount that stopped answering) holds up neither the
    // click nor the window, nor the hint of the next entry; its late result is dropped.
    void hangingReadLeavesTheWindowAnswering()
    {
        // Shared with the reading thread, which may outlive a failed test.
        struct Hang {
            // Starts with no permits, so the reader waits until the test releases one.
            QSemaphore release;
            std::atomic<bool> ended = false;
        };
        const auto hang = std::make_shared<Hang>();
        // Replaces the reading of files, so the names below need not exist. Other files are
        // reported as empty and the hanging one as unreadable, so a late result would show up as a
        // different hint.
        form->setFileFactsReader([hang](const QString& name) {
            TFileFacts facts;
            facts.problem.kind = THintProblem::Empty;
            if (name.endsWith("hangs.flac")) {
                // Gives up after 20 seconds, so the reading thread ends even if the test fails
                // before the release.
                hang->release.tryAcquire(1, 20000);
                facts.problem.kind = THintProblem::Unreadable;
                hang->ended = true;
            }
            return facts;
        });
        add({"/music/hangs.flac", "/music/next.flac"});
        const auto clickEntry = [&](int row) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        };
        QElapsedTimer clock;
        clock.start();
        clickEntry(0);
        const qint64 clickMs = clock.elapsed();
        QVERIFY2(clickMs < 100, qPrintable(QString("the click took %1 ms").arg(clickMs)));
        // Compared at once, without polling: the placeholder must be set by the click itself.
        QCOMPARE(list->toolTip(), QStringLiteral("Reading the file..."));

        // The event loop keeps its timers while the read hangs.
        qint64 worstLateMs = 0;
        QElapsedTimer since;
        QTimer tick;
        tick.setInterval(10);
        connect(&tick, &QTimer::timeout, this, [&] {
            // The time since the last tick less the 10 ms it should take: a gap of 35 ms counts as
            // 25 ms late.
            worstLateMs = std::max(worstLateMs, since.restart() - 10);
        });
        since.start();
        tick.start();
        QTest::qWait(500);
        tick.stop();
        qInfo("while the read hangs, a 10 ms timer came at worst %lld ms late", worstLateMs);
        QVERIFY2(worstLateMs < 100, qPrintable(QString("a timer came %1 ms late").arg(worstLateMs)));
        // Shows that the read was still hanging during the whole measurement.
        QVERIFY(!hang->ended);

        clickEntry(1);
        QTRY_COMPARE(list->toolTip(), QStringLiteral("Cannot be encoded: the file is empty"));
        hang->release.release();
        QTRY_VERIFY(hang->ended.load());
        // The flag is set just before the reader returns, so its result may still be on the way.
        // This gives the window time to receive it, and the hint must not change.
        QTest::qWait(50);
        QCOMPARE(list->toolTip(), QStringLiteral("Cannot be encoded: the file is empty"));
    }

    // A listed file that has become a pipe is never opened for reading as a file.
    void pipeEntryIsNotWaitedFor()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("became a pipe.flac");
        // Listed while still an ordinary file, then replaced by a pipe of the same name, so the
        // check has to happen when the hint is read and not only when the file is added.
        QVERIFY(WriteFile(path, "fLaC"));
        add({path});
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        // Opening a pipe with no writer would block, so a quick return shows the click did not
        // wait for it.
        QVERIFY(clock.elapsed() < 100);
        QTRY_COMPARE(list->toolTip(),
                     QStringLiteral("Cannot be encoded: this is not a regular file but a pipe or a device"));
    }

    void hintShowsAsFourLinesForTenSeconds()
    {
        list->setToolTip(QStringLiteral("Channels: 2\r\nBitrate: 1411 kbps\r\nSampling-Rate: 44100 hz\r\nDuration: 00:03:25"));
        const QPoint at = list->viewport()->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        // The stored hint separates its lines with "\r\n"; the tip on screen must have plain "\n".
        QCOMPARE(QToolTip::text(),
                 QStringLiteral("Channels: 2\nBitrate: 1411 kbps\nSampling-Rate: 44100 hz\nDuration: 00:03:25"));
        QTest::qWait(4000); // past the toolkit's usual time
        QVERIFY(QToolTip::isVisible());
        // Together with the wait above, the tip must vanish between 4 and 12 seconds after it
        // appeared.
        QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 8000);
    }

    void outputFolderButton_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("root keeps its separator") << "/" << "/";
        QTest::newRow("folder gets one separator") << QDir::tempPath() << QDir::tempPath() + "/";
        // An empty choice tells the test to reject the dialog, and the field must keep its text
        // unchanged, without a slash added.
        QTest::newRow("cancelled") << QString() << "/as/typed";
    }

    void outputFolderButton()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        output->setText("/as/typed");
        answerBrowser([chosen](QFileDialog& dialog) {
            if (chosen.isEmpty()) {
                dialog.reject();
                return;
            }
            dialog.setDirectory(chosen);
            QMetaObject::invokeMethod(&dialog, "accept");
        });
        click("btOutput");
        QCOMPARE(output->text(), expected);
    }

    void browserOpensWhereItWasLastConfirmed()
    {
        QTemporaryDir chosen;
        answerBrowser([&](QFileDialog& dialog) {
            dialog.setDirectory(chosen.path());
            QMetaObject::invokeMethod(&dialog, "accept");
        });
        click("btOutput");
        QCOMPARE(output->text(), chosen.path() + "/");

        // The browsed folder counts as the user's, so this Add leaves it alone; once the field is
        // cleared, the same Add replaces it.
        add({"/elsewhere/a.wav"});
        QCOMPARE(output->text(), chosen.path() + "/");
        output->clear();
        add({"/elsewhere/a.wav"});
        QCOMPARE(output->text(), QStringLiteral("/elsewhere/"));
        QString openedOn;
        // The field now shows /elsewhere/, so the browser's starting folder tells whether it
        // follows the field or the last confirmed choice. It is rejected so that nothing new is
        // confirmed.
        answerBrowser([&](QFileDialog& dialog) {
            openedOn = dialog.directory().absolutePath();
            dialog.reject();
        });
        click("btOutput");
        // Accepts the chosen folder or the folder that holds it: for /tmp/x, either /tmp/x or
        // /tmp.
        QVERIFY2(openedOn == chosen.path() || openedOn == QFileInfo(chosen.path()).absolutePath(), qPrintable(openedOn));
        QCOMPARE(output->text(), QStringLiteral("/elsewhere/"));
    }
};

// Supplies main() with a QApplication and runs the private slots, pairing each test with the _data
// function of the same name. The .moc file is included after it because the Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(TestInputList)
#include "tst_inputlist.moc"
