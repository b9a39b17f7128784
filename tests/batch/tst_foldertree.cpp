// A folder of albums through the real window: the list shows each track's place in its tree,
// and the outputs keep that tree below the output folder.
#include "app/inputlistentries.h"
#include "app/inputlistmenu.h"
#include "batchfixture.h"
#include "engine/batchreport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>

// The fixture f is one object shared by all tests and prepared once. Before each test and each
// data row, init() opens a window and rebuilds the albums; cleanup() resets the form afterwards,
// so the next row starts from a new window.
class TestFolderTree : public QObject
{
    Q_OBJECT

private:
    BatchFixture f;
    QString albums;

    // Two albums whose tracks share their names, one of them on two discs.
    void makeAlbums()
    {
        // Clearing the tree first keeps anything left by an earlier row out of the list, whose
        // rows are compared exactly.
        albums = f.tmp.path() + "/in/Albums";
        QDir(albums).removeRecursively();
        for (const char* track : {"A/Disc 1/01 Intro.wav", "A/Disc 1/02 Theme.wav", "A/Disc 2/01 Intro.wav",
                                  "B/Disc 1/01 Intro.wav"}) {
            const QString path = albums + u'/' + QLatin1String(track);
            // QFile::open creates no missing folders, so the disc folder has to be there before
            // the file is. The files stay empty, since only their names and places matter here.
            QDir().mkpath(QFileInfo(path).path());
            QFile(path).open(QIODevice::WriteOnly);
        }
    }

    void addFolderFromTheListsMenu(const QString& folder)
    {
        // The answer is queued before the action is triggered: handlers connected directly run
        // inside trigger(), so an answer pushed afterwards would come too late.
        f.dialogs.folderAnswers.push_back(folder);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), f.list->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(f.list->viewport(), &event);
        QMenu* menu = nullptr;
        // The lambda stores the active popup and tests it in one go, polled for up to two seconds
        // with events being processed. A failed check here returns from this helper only, and the
        // calling test goes on to its own checks.
        QVERIFY(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 2000));
        auto* add = menu->findChild<QAction*>("AddFolderAction");
        QVERIFY2(add, "the list's menu offers no Add folder");
        QCOMPARE(add->text(), TInputListMenu::AddFolderCaption());
        QVERIFY(!add->toolTip().isEmpty());
        add->trigger();
        menu->close();
    }

    QStringList shown() const
    {
        QStringList texts;
        for (int row = 0; row < f.list->count(); ++row)
            texts << f.list->item(row)->text();
        return texts;
    }

private slots:
    void initTestCase() { QVERIFY(f.Prepare()); }
    void init()
    {
        QVERIFY(f.OpenWindow());
        makeAlbums();
    }
    void cleanup() { f.form.reset(); }

    void outputsMirrorTheTreeUnnumbered_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("outputs");
        // The four paths are written once without an extension; the list's texts and the expected
        // outputs both come from them, in the same order.
        const QStringList below{"A/Disc 1/01 Intro", "A/Disc 1/02 Theme", "A/Disc 2/01 Intro", "B/Disc 1/01 Intro"};
        QStringList wavs = below, ac3s = below;
        // The pattern matches the empty place at the end of each string, so the replacement
        // appends: "A/Disc 1/01 Intro" becomes "A/Disc 1/01 Intro.wav".
        wavs.replaceInStrings(QRegularExpression("$"), ".wav");
        ac3s.replaceInStrings(QRegularExpression("$"), ".ac3");
        QTest::newRow("the folder from the list's menu") << "menu" << wavs << ac3s;
        QTest::newRow("the folder dropped") << "drop" << wavs << ac3s;
        // Albums given side by side keep their own names, so their tracks stay apart.
        QTest::newRow("the two albums dropped together") << "drop albums" << wavs << ac3s;
        // A track given by itself has no folder to be placed in, so its three parent folders
        // appear neither in the list nor below the output folder.
        QTest::newRow("a single track dropped alone") << "drop track" << QStringList{"01 Intro.wav"}
                                                      << QStringList{"01 Intro.ac3"};
    }

    void outputsMirrorTheTreeUnnumbered()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, outputs);
        // The output folder is not there yet: asked about once, its sub-folders made without a word.
        QDir(f.outDir).removeRecursively();
        // One answer is enough for four outputs in three sub-folders, and the number of questions
        // is checked after the run: asking again for a sub-folder would raise it above 1.
        f.dialogs.confirmAnswers = {true};
        if (how == "menu")
            addFolderFromTheListsMenu(albums);
        else if (how == "drop")
            f.form->WMDropFiles({QUrl::fromLocalFile(albums)});
        else if (how == "drop albums")
            f.form->WMDropFiles({QUrl::fromLocalFile(albums + "/A"), QUrl::fromLocalFile(albums + "/B")});
        else
            f.form->WMDropFiles({QUrl::fromLocalFile(albums + "/B/Disc 1/01 Intro.wav")});
        // The fetched column hides the method of the same name, hence this->. The check also
        // guards the loop below, which uses the list's rows as indexes into the column.
        QCOMPARE(this->shown(), shown);
        // The whole path is the entry's tooltip and what the batch reads.
        for (int row = 0; row < f.list->count(); ++row) {
            // The slash put in front makes the match begin at a whole path part, so a longer
            // folder or file name with the same ending does not pass.
            QVERIFY2(FileAt(f.list, row).endsWith(u'/' + shown[row]), qPrintable(FileAt(f.list, row)));
            QCOMPARE(f.list->item(row)->toolTip(), FileAt(f.list, row));
        }

        f.Encode();
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 20000);
        QCOMPARE(f.dialogs.questions.size(), 1);
        const QList<StandinRun> runs = f.Runs();
        QCOMPARE(runs.size(), outputs.size());
        // Runs are compared by position, so they must follow the list's order. The output path is
        // each run's last argument, and f.outDir is joined to it directly, so it has to end with
        // its separator.
        for (qsizetype i = 0; i < runs.size(); ++i) {
            QCOMPARE(QString::fromUtf8(runs[i].args.last()), f.outDir + outputs[i]);
            QVERIFY2(QFileInfo(f.outDir + outputs[i]).isFile(), qPrintable(outputs[i]));
        }
        // The way to the outputs is the output folder, whatever its sub-folders.
        QCOMPARE(f.dialogs.messages.last().text, TBatchReport::SuccessMessage());
        QCOMPARE(f.dialogs.messages.last().folder, f.outDir);
        // Only the first line of the text is compared. One output gives "1 file written to" and
        // the folder; four give "4 files written to" the folder "and its sub-folders".
        QCOMPARE(f.dialogs.messages.last().informative.section(u'\n', 0, 0),
                 outputs.size() == 1 ? QStringLiteral("1 file written to %1").arg(f.outDir)
                                     : QStringLiteral("%1 files written to %2 and its sub-folders").arg(outputs.size()).arg(f.outDir));
    }

    // Run again into the same folder: each output is numbered within its own sub-folder.
    void aSecondRunNumbersWithinEachSubFolder()
    {
        f.form->WMDropFiles({QUrl::fromLocalFile(albums)});
        f.Encode();
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 20000);
        f.dialogs.messages.clear();
        f.Encode();
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 20000);
        QStringList second;
        // Runs() still holds the first run's four entries, so the second run's begin at index 4.
        // Cutting off the length of the output folder leaves the path below it.
        for (const StandinRun& run : f.Runs().mid(4))
            second << QString::fromUtf8(run.args.last()).mid(f.outDir.size());
        // The number is the entry's place in the whole list and does not restart in each
        // sub-folder: "A/Disc 2/01 Intro" is the third entry and gets 3, though it is the only
        // track of its disc.
        QCOMPARE(second, (QStringList{"A/Disc 1/01 Intro - 1.ac3", "A/Disc 1/02 Theme - 2.ac3",
                                      "A/Disc 2/01 Intro - 3.ac3", "B/Disc 1/01 Intro - 4.ac3"}));
    }

    // Removing and clearing keep each remaining entry's file and tree.
    void removeAndClearKeepTheRecords()
    {
        f.form->WMDropFiles({QUrl::fromLocalFile(albums)});
        // Row 1 is "A/Disc 1/02 Theme.wav". Once it is gone, the Disc 2 track moves from row 2 to
        // 1 and album B's from 3 to 2, so the checks below fail if a record stays behind at its
        // old row.
        f.list->setCurrentRow(1);
        QTest::mouseClick(f.form->findChild<QPushButton*>("btRemove"), Qt::LeftButton);
        QCOMPARE(shown(), (QStringList{"A/Disc 1/01 Intro.wav", "A/Disc 2/01 Intro.wav", "B/Disc 1/01 Intro.wav"}));
        QCOMPARE(EntryAt(f.list, 2).RelativeFolder(), QStringLiteral("B/Disc 1/"));
        f.Encode();
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 20000);
        QCOMPARE(f.Runs().size(), 3);
        QCOMPARE(QString::fromUtf8(f.Runs()[1].args.last()), f.outDir + "A/Disc 2/01 Intro.ac3");
        QTest::mouseClick(f.form->findChild<QPushButton*>("btClear"), Qt::LeftButton);
        QCOMPARE(f.list->count(), 0);
    }
};

// The window and its popup menu need a full QApplication, which this macro creates.
QTEST_MAIN(TestFolderTree)
#include "tst_foldertree.moc"
