/*
 * Checks how folders and names become the list of input files, against a small tree built once in
 * a temporary folder and left unchanged afterwards. InputFilesInFolder is given the tree's root
 * and must return full paths in a fixed order. InputFilesFromNames gets mixed lists of files and
 * folders from a data table, where invented paths show which names are accepted without looking at
 * the disk.
 */
#include "engine/inputfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A music folder as users keep them: numbered tracks, mixed letter case, sub-folders, other
// files, hidden entries and links.
class TestInputFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Ends in a slash, so relative names can be appended directly.
    QString m_root;

    void touch(const QString& relative)
    {
        const QString path = m_root + relative;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path() + "/music/";
        for (const char* name : {"Track 10.wav", "track 2.WAV", "a.wav", "notes.txt", "b.wave", "noext",
                                 ".hidden.wav", "sub/x.wav", "sub/deeper/y.wav", "sub/cover.jpg",
                                 "album.wav/z.wav", ".cache/h.wav", "empty/readme.txt", "live/Concert.MKV",
                                 "live/concert.flac", "live/concert.ac3", "live/cue.cue"})
            touch(name);
        // One link to a folder and one to a file, because a walk through the tree treats them
        // differently.
        QVERIFY(QFile::link(m_root + "sub", m_root + "linked folder"));
        QVERIFY(QFile::link(m_root + "a.wav", m_root + "alias.wav"));
    }

    void folderGivesItsInputFilesInTreeOrder()
    {
        // Audio and video files too, but never the batch's own .ac3 output.
        const QStringList expected{"a.wav",     "album.wav/z.wav", "alias.wav",   "live/concert.flac",
                                   "live/Concert.MKV", "sub/deeper/y.wav", "sub/x.wav", "track 2.WAV",
                                   "Track 10.wav"};
        // Letter case is ignored and numbers count as numbers, so 2 comes before 10. A folder
        // takes its place by name among the files. The link to a file is listed, but "linked
        // folder" is not entered, or the files of "sub" would appear twice.
        QStringList found = InputFilesInFolder(m_root);
        for (QString& path : found) {
            // Checked before cutting, as the removal goes by length alone.
            QVERIFY2(path.startsWith(m_root), qPrintable(path));
            path.remove(0, m_root.size());
        }
        QCOMPARE(found, expected);
        QCOMPARE(InputFilesInFolder(m_root.chopped(1)), InputFilesInFolder(m_root)); // with or without the separator
    }

    void namesBecomeFiles_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("files");

        QTest::newRow("wav names kept whether they exist or not, any case")
            << QStringList{"/nowhere/one.wav", "/nowhere/TWO.Wav"} << QStringList{"/nowhere/one.wav", "/nowhere/TWO.Wav"};
        QTest::newRow("audio and video names kept, any case")
            << QStringList{"/n/a.flac", "/n/b.AIFF", "/n/c.w64", "/n/d.Mkv", "/n/e.m2ts", "/n/f.opus", "/n/g.thd"}
            << QStringList{"/n/a.flac", "/n/b.AIFF", "/n/c.w64", "/n/d.Mkv", "/n/e.m2ts", "/n/f.opus", "/n/g.thd"};
        // The ending must belong to the last part of the path: neither a folder called
        // "nowhere.wav" nor a file called plain "flac" qualifies.
        QTest::newRow("other names skipped")
            << QStringList{"/nowhere/a.wave", "/nowhere/b.txt", "/nowhere/noext", "/nowhere.wav/x", "/n/out.ac3",
                           "/n/flac", "/n/.flac.txt"}
            << QStringList{};
        // The folder's files take its position between the neighbours, and the doubled slash
        // leaves no trace in their paths.
        QTest::newRow("folder in place, with trailing separators")
            << QStringList{"/nowhere/first.wav", "@sub//", "/nowhere/last.wav"}
            << QStringList{"/nowhere/first.wav", "@sub/deeper/y.wav", "@sub/x.wav", "/nowhere/last.wav"};
        QTest::newRow("folder named .wav is a folder") << QStringList{"@album.wav/"} << QStringList{"@album.wav/z.wav"};
        // Unlike a link met during a walk, one that is named outright is entered, and the results
        // keep the link's name.
        QTest::newRow("link to a folder is a folder") << QStringList{"@linked folder"}
                                                      << QStringList{"@linked folder/deeper/y.wav", "@linked folder/x.wav"};
        QTest::newRow("folder without wav files adds nothing") << QStringList{"@empty"} << QStringList{};
        QTest::newRow("same folder twice lists twice") << QStringList{"@sub/deeper", "@sub/deeper"}
                                                       << QStringList{"@sub/deeper/y.wav", "@sub/deeper/y.wav"};
    }

    void namesBecomeFiles()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, files);
        // "@" stands for the fixture's folder.
        names.replaceInStrings("@", m_root);
        // "@sub" becomes the root followed by "sub", as the root brings its own slash.
        files.replaceInStrings("@", m_root);
        QCOMPARE(InputFilesFromNames(names), files);
    }
};

QTEST_GUILESS_MAIN(TestInputFiles)
#include "tst_inputfiles.moc"
