// A film's audio tracks and the film output through the real window, the stand-in encoder
// recording what it is given.
#include "batchfixture.h"

#include "app/channelrateoption.h"
#include "app/outputchoice.h"
#include "engine/filmoutput.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QProcess>
#include <QSemaphore>

Q_DECLARE_METATYPE(TOutputForm)

namespace {

bool Ffmpeg(const QStringList& args)
{
    QProcess process;
    process.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + args);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// A small film: a picture, a DTS 5.1 main track and an AAC stereo commentary in French.
bool MakeFilm(const QString& path)
{
    return Ffmpeg({"-f", "lavfi", "-i", "color=s=64x48:r=10:d=1",
                   "-f", "lavfi", "-i", "sine=f=440:r=48000:d=1,aformat=channel_layouts=5.1(side)",
                   "-f", "lavfi", "-i", "sine=f=660:r=48000:d=1,aformat=channel_layouts=stereo",
                   "-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4", "-c:a:0", "dca", "-strict", "-2",
                   "-c:a:1", "aac", "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fra",
                   "-metadata:s:a:1", "title=Commentary", path});
}

QMenu* ActivePopup()
{
    QMenu* menu = nullptr;
    if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }))
        return nullptr;
    return menu;
}

QStringList Captions(const QMenu* menu)
{
    QStringList captions;
    for (const QAction* action : menu->actions())
        captions << action->text() + (action->isChecked() ? "*" : "") + (action->isEnabled() ? "" : " (off)");
    return captions;
}

} // namespace

class TestFilmOutput : public QObject
{
    Q_OBJECT

private:
    BatchFixture f;
    QString film;  // made once
    QString music; // a WAV beside it

    // The list's context menu, opened as a right click at `at` in the list does.
    QMenu* openListMenu(QPoint at)
    {
        // The window taking the activation back from a menu just closed would close this one.
        if (!QTest::qWaitForWindowActive(f.form.get()))
            return nullptr;
        QTest::qWait(50);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.list->viewport(), &event);
        return ActivePopup();
    }

    // The entry's context menu and its Audio track submenu.
    QMenu* openTrackMenu(int row)
    {
        QMenu* menu = openListMenu(f.list->visualItemRect(f.list->item(row)).center());
        return menu ? menu->findChild<QMenu*>("AudioTrackMenu") : nullptr;
    }

    QStringList encodeAll()
    {
        f.Encode();
        if (!QTest::qWaitFor([&] { return f.Finished(); }, 20000))
            return {"the batch did not end"};
        QStringList commands;
        for (const StandinRun& run : f.Runs()) {
            QStringList args;
            for (const QByteArray& arg : run.args)
                args << QString::fromUtf8(arg);
            commands << args.join(' ');
        }
        return commands;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.Prepare());
        film = f.tmp.path() + "/films/film.mkv";
        music = f.tmp.path() + "/films/music.wav";
        QDir().mkpath(f.tmp.path() + "/films");
        QVERIFY2(MakeFilm(film), "ffmpeg cannot make the film");
        QVERIFY(Ffmpeg({"-f", "lavfi", "-i", "sine=d=1", music}));
    }
    void init()
    {
        QVERIFY(f.OpenWindow());
        // The window becoming active later would close the menus a test has opened.
        f.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    }
    void cleanup() { f.form.reset(); }

    // The hint lists both tracks with their languages; the menu offers them once the file is
    // read, and the choice goes to the encoder as -track with the number the hint gives.
    void theCommentaryIsChosenFromTheEntrysMenu()
    {
        f.list->addItem(music);
        f.list->addItem(film);
        f.EncodeButton()->setEnabled(true);
        f.list->setCurrentRow(1);
        const QString main = "1: eng, DCA (DTS Coherent Acoustics), channels: 6 (5.1(side)), 48000 Hz";
        const QString commentary = "2: fra, “Commentary”, AAC (Advanced Audio Coding), channels: 2 (stereo), 48000 Hz";
        QTRY_VERIFY_WITH_TIMEOUT(f.list->toolTip().contains("Audio tracks"), 10000);
        QVERIFY2(f.list->toolTip().endsWith("● " + main + "\r\n○ " + commentary), qPrintable(f.list->toolTip()));

        QMenu* tracks = openTrackMenu(1);
        QVERIFY(tracks);
        QCOMPARE(tracks->title(), QString::fromUtf8("Звуковая дорожка"));
        QVERIFY(!tracks->menuAction()->toolTip().isEmpty());
        QCOMPARE(Captions(tracks), (QStringList{main + "*", commentary}));
        for (const QAction* action : tracks->actions())
            QVERIFY2(!action->toolTip().isEmpty() && action->toolTip() != action->text(), qPrintable(action->text()));
        tracks->actions()[1]->trigger();
        QApplication::activePopupWidget()->close();
        QVERIFY2(f.list->toolTip().endsWith("○ " + main + "\r\n● " + commentary), qPrintable(f.list->toolTip()));
        QVERIFY2(f.list->toolTip().startsWith("Format: Matroska / WebM, AAC"), qPrintable(f.list->toolTip()));
        QCOMPARE(f.States(), (QStringList{"", "audio track 2"}));

        // The WAV's menu says why it offers no choice.
        tracks = openTrackMenu(0);
        QVERIFY(tracks);
        QTRY_COMPARE(Captions(tracks), QStringList{"A WAV file holds one audio track (off)"});
        QApplication::activePopupWidget()->close();

        const QStringList commands = encodeAll();
        QCOMPARE(commands.size(), 2);
        QVERIFY2(!commands[0].contains("-track"), qPrintable(commands[0]));
        QVERIFY2(commands[1].endsWith(" -track 2 " + film + " " + f.outDir + "film.ac3"), qPrintable(commands[1]));
        QCOMPARE(f.States(), (QStringList{"Done", "Done; audio track 2"}));
    }

    // A right click opens the menu before the file has been read: it says so, and the tracks
    // take that place once they are known.
    void theMenuWaitsForTheFilesReading()
    {
        QSemaphore release;
        f.form->setFileFactsReader([&release](const QString& name) {
            release.acquire();
            return ReadFileFacts(name);
        });
        f.list->addItem(film);
        QMenu* tracks = openTrackMenu(0);
        QVERIFY(tracks);
        QCOMPARE(Captions(tracks), QStringList{"Reading the file... (off)"});
        release.release(10);
        QTRY_COMPARE(tracks->actions().size(), 2);
        QVERIFY(tracks->actions()[0]->isChecked() && tracks->actions()[0]->text().startsWith("1: eng"));
        QApplication::activePopupWidget()->close();
    }

    // Films go into OUT/NAME.mkv (the source track dropped on request); a file that is no film
    // still gets its AC-3 file. Nothing is read on the GUI thread: the entries are never
    // selected, so each is read when its turn comes.
    void filmOutputWritesTheFilm_data()
    {
        QTest::addColumn<TOutputForm>("form");
        QTest::addColumn<QString>("filmTail");
        QTest::addColumn<QString>("musicTail");
        QTest::newRow("AC-3 file: as always") << TOutputForm::Ac3File << "film.ac3" << "music.ac3";
        QTest::newRow("film with the AC-3 track") << TOutputForm::FilmWithAc3 << "film.mkv" << "music.ac3";
        QTest::newRow("film, track replaced") << TOutputForm::FilmReplaced << "-keepsource 0 FILM OUT/film.mkv"
                                              << "music.ac3";
    }

    void filmOutputWritesTheFilm()
    {
        QFETCH(TOutputForm, form);
        QFETCH(QString, filmTail);
        QFETCH(QString, musicTail);
        f.form->findChild<TOutputChoice*>()->Set(form);
        f.list->addItem(film);
        f.list->addItem(music);
        f.EncodeButton()->setEnabled(true);
        const QStringList commands = encodeAll();
        QCOMPARE(commands.size(), 2);
        const QString expected = filmTail.contains(' ') ? QString(filmTail).replace("FILM", film).replace("OUT/", f.outDir)
                                                         : film + ' ' + f.outDir + filmTail;
        QVERIFY2(commands[0].endsWith(' ' + expected), qPrintable(commands[0]));
        QCOMPARE(commands[0].contains("-keepsource"), form == TOutputForm::FilmReplaced);
        QVERIFY2(commands[1].endsWith(' ' + music + ' ' + f.outDir + musicTail), qPrintable(commands[1]));
        QVERIFY2(!commands[1].contains("-keepsource"), qPrintable(commands[1]));
        const QString summary = f.dialogs.messages.last().informative;
        QCOMPARE(summary.contains("Films with the AC-3 track: film.mkv"), form != TOutputForm::Ac3File);
    }

    // A film listed from a folder: its copy keeps its sub-folder, its chosen track goes as
    // -track, and the rate by channels is that track's (the stereo commentary's 192, not the
    // 5.1 main track's 448). The list's one menu holds Add folder and the entry's tracks.
    void aFilmInAFoldersTree_data()
    {
        QTest::addColumn<int>("chosen"); // the Audio track menu's item, -1 for none
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("rate");
        QTest::newRow("the commentary chosen") << 1 << " -track 2 " << "192";
        QTest::newRow("no choice: the main track") << -1 << "" << "448";
    }

    void aFilmInAFoldersTree()
    {
        QFETCH(int, chosen);
        QFETCH(QString, track);
        QFETCH(QString, rate);
        const QString top = f.tmp.path() + "/tree";
        QDir(top).removeRecursively();
        QVERIFY(QDir().mkpath(top + "/Sub"));
        QVERIFY(QFile::copy(film, top + "/Sub/film.mkv"));

        f.dialogs.folderAnswers.push_back(top);
        QMenu* menu = openListMenu(QPoint(5, 5));
        QVERIFY(menu);
        QVERIFY2(!menu->findChild<QMenu*>("AudioTrackMenu"), "an Audio track submenu without an entry");
        menu->findChild<QAction*>("AddFolderAction")->trigger();
        menu->close();
        QCOMPARE(f.list->count(), 1);
        QCOMPARE(f.list->item(0)->text(), "Sub/film.mkv");

        QMenu* tracks = openTrackMenu(0);
        QVERIFY(tracks);
        QVERIFY2(qobject_cast<QMenu*>(tracks->parent())->findChild<QAction*>("AddFolderAction"),
                 "the entry's menu lost Add folder");
        QTRY_COMPARE(tracks->actions().size(), 2);
        if (chosen >= 0)
            tracks->actions()[chosen]->trigger();
        QApplication::activePopupWidget()->close();

        f.form->findChild<TOutputChoice*>()->Set(TOutputForm::FilmWithAc3);
        f.form->findChild<TChannelRateOption*>()->SetOn(true);
        f.form->findChild<QLineEdit*>("edOutput")->setText(f.outDir);
        const QStringList commands = encodeAll();
        QCOMPARE(commands.size(), 1);
        QVERIFY2(commands[0].startsWith("-b " + rate + ' '), qPrintable(commands[0]));
        QCOMPARE(commands[0].contains(" -track "), !track.isEmpty());
        QVERIFY2(commands[0].contains(track), qPrintable(commands[0]));
        QVERIFY2(commands[0].endsWith(' ' + top + "/Sub/film.mkv " + f.outDir + "Sub/film.mkv"), qPrintable(commands[0]));
        f.form->findChild<TChannelRateOption*>()->SetOn(false);
    }

    // A film that lies in the output folder itself is never written over: its copy is numbered.
    void aFilmInTheOutputFolderKeepsItself()
    {
        const QString inside = f.outDir + "film.mkv";
        QVERIFY(QFile::copy(film, inside));
        f.form->findChild<TOutputChoice*>()->Set(TOutputForm::FilmWithAc3);
        f.list->addItem(inside);
        f.EncodeButton()->setEnabled(true);
        const QStringList commands = encodeAll();
        QCOMPARE(commands.size(), 1);
        QVERIFY2(commands[0].endsWith(' ' + inside + ' ' + f.outDir + "film - 1.mkv"), qPrintable(commands[0]));
        QCOMPARE(QFileInfo(inside).size(), QFileInfo(film).size());
    }

    // The batch waits for the reading of a film's file at its turn; Stop, or removing an entry
    // meanwhile, leaves nothing behind and skips no entry.
    void aBatchWaitingForAReading_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<QString>("message");
        QTest::newRow("stopped") << "stop" << QStringList{"music.ac3"}
                                 << "Encoding stopped: 1 done, 2 stopped, 0 failed.";
        QTest::newRow("the entry done before it removed")
            << "remove 0" << QStringList{"music.ac3", "film.mkv", "more.ac3"} << "Encoding finished successfully !";
        QTest::newRow("its own entry removed")
            << "remove 1" << QStringList{"music.ac3", "more.ac3"} << "Encoding finished successfully !";
    }

    void aBatchWaitingForAReading()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, outputs);
        QFETCH(QString, message);
        const QString more = f.tmp.path() + "/films/more.wav";
        QFile::remove(more);
        QVERIFY(QFile::copy(music, more));
        QSemaphore release;
        f.form->setFileFactsReader([&release](const QString& name) {
            if (name.endsWith("film.mkv"))
                release.acquire();
            return ReadFileFacts(name);
        });
        f.form->findChild<TOutputChoice*>()->Set(TOutputForm::FilmWithAc3);
        for (const QString& name : {music, film, more})
            f.list->addItem(name);
        f.EncodeButton()->setEnabled(true);
        f.Encode();
        QTRY_COMPARE(f.Runs().size(), 1);
        QTest::qWait(100);
        QCOMPARE(f.Runs().size(), 1); // the film waits for its reading
        if (action == "stop") {
            f.dialogs.confirmAnswers = {true};
            f.Encode();
        } else {
            f.list->setCurrentRow(action.back().digitValue());
            QTest::mouseClick(f.form->findChild<QPushButton*>("btRemove"), Qt::LeftButton);
        }
        release.release(10);
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 10000);
        QCOMPARE(f.dialogs.messages.last().text, message);
        QStringList written;
        for (const StandinRun& run : f.Runs())
            written << QFileInfo(QString::fromUtf8(run.args.last())).fileName();
        QCOMPARE(written, outputs);
    }
};

QTEST_MAIN(TestFilmOutput)
#include "tst_filmoutput.moc"
