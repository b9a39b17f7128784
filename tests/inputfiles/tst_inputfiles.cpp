/*
 * Builds a small music folder on disk once, then checks which files come out when folders and
 * names are turned into input files, in what order, and how many names are passed over for which
 * reason. The tests that touch the disk read this one tree and leave it unchanged, so a file added
 * to it shifts the expected lists and counts of several of them. The tests of relative paths, of
 * extensions and of the summary line work on plain strings whose files need not exist.
 */
#include "engine/inputfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Lets a SkippedNames travel through the test tables, where addColumn() and QFETCH() handle values
// by their meta type. The macro has to stand outside any namespace and ahead of those uses.
Q_DECLARE_METATYPE(SkippedNames)

namespace {

// "notAudio ac3 notRegular missing notLocal"
SkippedNames Skipped(int notAudio, int ac3 = 0, int notRegular = 0, int missing = 0, int notLocal = 0)
{
    // The braces pass the counts by position, so this order must follow the one SkippedNames
    // declares. All five are ints: a swapped pair would still compile and only show as wrong
    // counts.
    return {notAudio, ac3, notRegular, missing, notLocal};
}

} // namespace

namespace QTest {
// QCOMPARE() prints this text for both sides when two counts differ. The specialization has to be
// seen before the first comparison of the type.
template <>
char* toString(const SkippedNames& s)
{
    // Qt Test releases the returned text with delete[], which matches the allocation of qstrdup();
    // the temporary QByteArray itself is gone after the return.
    return qstrdup(QByteArray("not audio ") + QByteArray::number(s.notAudio) + ", AC-3 " + QByteArray::number(s.ac3) +
                   ", not regular " + QByteArray::number(s.notRegular) + ", missing " + QByteArray::number(s.missing) +
                   ", not local " + QByteArray::number(s.notLocal));
}
} // namespace QTest

// A music folder as users keep them: numbered tracks, mixed letter case, sub-folders, other
// files, hidden entries, links, a pipe and films.
class TestInputFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Ends with a separator, so a relative name can be appended as it is and the prefix cut off
    // again by length.
    QString m_root;

    // Makes an empty file along with its parent folders. A failed check leaves only this helper,
    // yet it still fails initTestCase(), and Qt Test then runs none of the tests.
    void touch(const QString& relative)
    {
        const QString path = m_root + relative;
        // Opening a file for writing creates the file but not its folders; mkpath() also succeeds
        // when they already exist.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path() + "/music/";
        // Some names are near misses: "b.wave" and "noext" must not pass for audio, "album.wav" is
        // a folder, and "Concert.MKV" beside "concert.flac" shows whether letter case disturbs the
        // order.
        for (const char* name : {"Track 10.wav", "track 2.WAV", "a.wav", "notes.txt", "b.wave", "noext",
                                 ".hidden.wav", "sub/x.wav", "sub/deeper/y.wav", "sub/cover.jpg",
                                 "album.wav/z.wav", ".cache/h.wav", "empty/readme.txt", "live/Concert.MKV",
                                 "live/concert.flac", "live/concert.ac3", "live/cue.cue", "films/Film.AVI",
                                 "films/film.vob", "films/talk.wma", "films/book.m4b"})
            touch(name);
        QVERIFY(QFile::link(m_root + "sub", m_root + "linked folder"));
        QVERIFY(QFile::link(m_root + "a.wav", m_root + "alias.wav"));
        // The target is not made, so this link dangles; creating a link does not require its
        // target to exist.
        QVERIFY(QFile::link(m_root + "nothing.wav", m_root + "gone.wav"));
        // Opening a pipe waits until someone writes to it: never a file to list.
        QCOMPARE(mkfifo(QFile::encodeName(m_root + "live/pipe.flac").constData(), 0600), 0);
    }

    // Files and folders are sorted together, without regard to case and with numbers by value:
    // "album.wav/z.wav" falls between "a.wav" and "alias.wav", and "track 2.WAV" precedes "Track
    // 10.wav". A linked folder met on the way is not entered, so the files of "sub" appear once,
    // while a linked file is listed under its link's name.
    void folderGivesItsInputFilesInTreeOrder()
    {
        // Audio and video files too, but never the batch's own .ac3 output.
        const QStringList expected{"a.wav",        "album.wav/z.wav", "alias.wav",       "films/book.m4b",
                                   "films/Film.AVI", "films/film.vob", "films/talk.wma", "live/concert.flac",
                                   "live/Concert.MKV", "sub/deeper/y.wav", "sub/x.wav", "track 2.WAV",
                                   "Track 10.wav"};
        SkippedNames skipped;
        QStringList found = InputFilesInFolder(m_root, &skipped);
        for (QString& path : found) {
            // Checked before the cut, since removing by length would otherwise mangle a foreign
            // path and hide where it came from.
            QVERIFY2(path.startsWith(m_root), qPrintable(path));
            path.remove(0, m_root.size());
        }
        QCOMPARE(found, expected);
        // What was passed over is counted, hidden entries aside: notes.txt, b.wave, noext,
        // sub/cover.jpg, empty/readme.txt and live/cue.cue; concert.ac3; the pipe; the dangling link.
        QCOMPARE(skipped, Skipped(6, 1, 1, 1));
        QCOMPARE(InputFilesInFolder(m_root.chopped(1)), InputFilesInFolder(m_root)); // with or without the separator
    }

    void namesBecomeFiles_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<SkippedNames>("skipped");

        // "@" stands for the fixture's folder.
        QTest::newRow("wav files in any case, a link to one too")
            << QStringList{"@a.wav", "@track 2.WAV", "@alias.wav"} << QStringList{"@a.wav", "@track 2.WAV", "@alias.wav"}
            << Skipped(0);
        QTest::newRow("audio and video files, any case")
            << QStringList{"@live/concert.flac", "@live/Concert.MKV", "@films/Film.AVI", "@films/talk.wma"}
            << QStringList{"@live/concert.flac", "@live/Concert.MKV", "@films/Film.AVI", "@films/talk.wma"}
            << Skipped(0);
        QTest::newRow("other kinds counted as not audio")
            << QStringList{"@b.wave", "@notes.txt", "@noext", "@sub/cover.jpg"} << QStringList{} << Skipped(4);
        QTest::newRow("the batch's own output") << QStringList{"@live/concert.ac3"} << QStringList{} << Skipped(0, 1);
        QTest::newRow("a pipe is no file") << QStringList{"@live/pipe.flac", "@a.wav"} << QStringList{"@a.wav"}
                                           << Skipped(0, 0, 1);
        // Existence is judged before the extension: "/nowhere.wav/x" has no audio extension, yet
        // it counts as missing and not as "not audio".
        QTest::newRow("names of nothing, a dangling link among them")
            << QStringList{"/nowhere/one.wav", "@gone.wav", "/nowhere.wav/x"} << QStringList{} << Skipped(0, 0, 0, 3);
        // The folder's files take its place between the two names around it, and the doubled
        // separator does not show up in their paths. The one skipped is sub/cover.jpg.
        QTest::newRow("folder in place, with trailing separators")
            << QStringList{"@a.wav", "@sub//", "@track 2.WAV"}
            << QStringList{"@a.wav", "@sub/deeper/y.wav", "@sub/x.wav", "@track 2.WAV"} << Skipped(1);
        QTest::newRow("folder named .wav is a folder") << QStringList{"@album.wav/"} << QStringList{"@album.wav/z.wav"}
                                                       << Skipped(0);
        // A link named by the user is followed, unlike one met while walking a folder, and the
        // paths keep the link's name instead of the target's.
        QTest::newRow("link to a folder is a folder") << QStringList{"@linked folder"}
                                                      << QStringList{"@linked folder/deeper/y.wav", "@linked folder/x.wav"}
                                                      << Skipped(1);
        QTest::newRow("folder without input files adds nothing") << QStringList{"@empty"} << QStringList{} << Skipped(1);
        QTest::newRow("same folder twice lists twice") << QStringList{"@sub/deeper", "@sub/deeper"}
                                                       << QStringList{"@sub/deeper/y.wav", "@sub/deeper/y.wav"}
                                                       << Skipped(0);
    }

    void namesBecomeFiles()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, files);
        QFETCH(SkippedNames, skipped);
        // The prefix brings its own separator, which is why the tables write "@a.wav" and not
        // "@/a.wav".
        names.replaceInStrings("@", m_root);
        files.replaceInStrings("@", m_root);
        const FoundInputs found = InputFilesFromNames(names);
        QCOMPARE(FilesOf(found.entries), files);
        QCOMPARE(found.skipped, skipped);
    }

    // Where each file sits in the tree it was given with: what its output keeps.
    void entriesKeepTheirPlaceInTheirTree_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("relative");

        QTest::newRow("a file given alone: its name") << QStringList{"@sub/x.wav"} << QStringList{"x.wav"};
        // The base is the folder itself, so "sub" does not appear in the result.
        QTest::newRow("a folder given alone is the top of its tree")
            << QStringList{"@sub"} << QStringList{"deeper/y.wav", "x.wav"};
        QTest::newRow("with its separator the same") << QStringList{"@sub/"} << QStringList{"deeper/y.wav", "x.wav"};
        // With two folders the base moves up to hold their names too, which keeps files of equal
        // names in different folders apart.
        QTest::newRow("folders given together keep their own names")
            << QStringList{"@sub", "@live"}
            << QStringList{"sub/deeper/y.wav", "sub/x.wav", "live/concert.flac", "live/Concert.MKV"};
        // Only folders count towards "together": with one folder and one file, the folder is still
        // the top of its tree, giving "y.wav" and not "deeper/y.wav".
        QTest::newRow("a file beside a folder stays alone")
            << QStringList{"@a.wav", "@sub/deeper"} << QStringList{"a.wav", "y.wav"};
        QTest::newRow("a linked folder under its link's name")
            << QStringList{"@linked folder"} << QStringList{"deeper/y.wav", "x.wav"};
    }

    void entriesKeepTheirPlaceInTheirTree()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, relative);
        names.replaceInStrings("@", m_root);
        QStringList found;
        // The loop binds to a data member of the temporary result, which keeps the whole result
        // alive until the loop ends. An accessor returning a reference would not do so.
        for (const TInputEntry& entry : InputFilesFromNames(names).entries) {
            // An empty base marks a file listed alone; otherwise the base must be a prefix of the
            // file, as the relative path is what follows it.
            QVERIFY2(entry.base.isEmpty() || entry.file.startsWith(entry.base), qPrintable(entry.file));
            found << entry.RelativePath();
        }
        QCOMPARE(found, relative);
    }

    // However the record came to be, its relative path never leaves its base.
    void relativePathNeverClimbsOut_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("folder");
        QTest::newRow("listed alone") << "/m/A/Disc 1/x.flac" << "" << "x.flac" << "";
        QTest::newRow("deep in its tree") << "/m/A/Disc 1/x.flac" << "/m/" << "A/Disc 1/x.flac" << "A/Disc 1/";
        QTest::newRow("right in its base") << "/m/x.flac" << "/m/" << "x.flac" << "";
        // If the rest after the base holds a step such as "..", the whole rest is dropped and just
        // the file name remains.
        QTest::newRow("a parent step") << "/m/../etc/x.flac" << "/m/" << "x.flac" << "";
        QTest::newRow("a dot step") << "/m/./x.flac" << "/m/" << "x.flac" << "";
        QTest::newRow("a doubled separator would start anew") << "/m//etc/x.flac" << "/m/" << "x.flac" << "";
        QTest::newRow("not below its base") << "/other/A/x.flac" << "/m/" << "x.flac" << "";
        // "/mA/x.flac" does begin with the text "/m", but "/m" is not its folder; only a base
        // ending in a separator proves that.
        QTest::newRow("a base without its separator") << "/mA/x.flac" << "/m" << "x.flac" << "";
        QTest::newRow("the root as base") << "/m/A/x.flac" << "/" << "m/A/x.flac" << "m/A/";
    }

    void relativePathNeverClimbsOut()
    {
        QFETCH(QString, file);
        QFETCH(QString, base);
        QFETCH(QString, relative);
        QFETCH(QString, folder);
        // Built by hand, to try pairs of file and base that need not come from a listing.
        const TInputEntry entry{file, base};
        QCOMPARE(entry.RelativePath(), relative);
        // The folder is the relative path without the file name, either empty or ending in a
        // separator: "A/Disc 1/" plus "x.flac" gives the path again.
        QCOMPARE(entry.RelativeFolder(), folder);
    }

    // Every kind the encoder reads through FFmpeg is listed, and the Add dialog offers the same list.
    void theKindsTheEncoderReads()
    {
        for (const char* extension : {"flac", "mkv", "mp4", "avi", "mov", "vob", "wma", "m4b", "mpg", "mpeg", "m2v",
                                      "3gp", "flv", "wmv", "asf", "ape", "mpc", "tta", "ts", "dts", "thd"}) {
            QVERIFY2(HasInputExtension(QStringLiteral("/d/x.") + extension), extension);
            QVERIFY2(HasInputExtension(QStringLiteral("/d/X.") + QString(extension).toUpper()), extension);
        }
        // "/d/avi" is a bare name without a dot, and in "/d/.avi.txt" only the last extension
        // counts.
        for (const char* other : {"/d/x.ac3", "/d/x.txt", "/d/x.jpg", "/d/x", "/d/avi", "/d/.avi.txt"})
            QVERIFY2(!HasInputExtension(other), other);
        // removeDuplicates() returns how many entries it dropped, so 0 means that no extension is
        // listed twice.
        QCOMPARE(QStringList(MediaExtensions()).removeDuplicates(), 0);
    }

    void whatWasSkippedIsOneLine_data()
    {
        QTest::addColumn<SkippedNames>("skipped");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing") << Skipped(0) << QString();
        QTest::newRow("one") << Skipped(1) << "1 file skipped: not audio";
        QTest::newRow("one reason") << Skipped(2) << "2 files skipped: not audio";
        QTest::newRow("a pipe") << Skipped(0, 0, 1) << "1 file skipped: not a regular file";
        // The total is 2 + 3 + 0 + 1 + 1 = 7. A reason with a count of 0 is left out, and the
        // counts in brackets appear only when there is more than one reason.
        QTest::newRow("several reasons, each counted")
            << Skipped(2, 3, 0, 1, 1) << "7 files skipped: not audio (2), already AC-3 (3), not found (1), "
                                         "not on this computer (1)";
    }

    void whatWasSkippedIsOneLine()
    {
        QFETCH(SkippedNames, skipped);
        QFETCH(QString, line);
        QCOMPARE(SkippedNamesLine(skipped), line);
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestInputFiles)
#include "tst_inputfiles.moc"
