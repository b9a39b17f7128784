// Where each output goes: the folder from the output folder text, and a name that is free.
#include "engine/outputpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class TestOutputPath : public QObject
{
    Q_OBJECT
private slots:
    void folder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("folder");
        QTest::newRow("typed without its separator") << "/home/u/out" << "/in/song.wav" << "/home/u/out/";
        QTest::newRow("with its separator") << "/home/u/out/" << "/in/song.wav" << "/home/u/out/";
        QTest::newRow("root") << "/" << "/in/song.wav" << "/";
        QTest::newRow("relative") << "out" << "/in/song.wav" << "out/";
        QTest::newRow("empty: the input's own folder") << "" << "/music/a b/song.wav" << "/music/a b/";
        QTest::newRow("empty, input without a folder") << "" << "song.wav" << "";
    }

    void folder()
    {
        QFETCH(QString, text);
        QFETCH(QString, input);
        QFETCH(QString, folder);
        QCOMPARE(OutputFolderFor(text, input), folder);
    }

    // A file listed from a folder keeps its place in that folder's tree below the output folder.
    void treeKeptBelowTheOutputFolder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("extension");
        QTest::newRow("a film from a folder: its sub-folder, its container")
            << "/out/" << "/m/Album/Disc 1/film.mkv" << "/m/" << "/out/Album/Disc 1/film.mkv" << ".mkv";
        QTest::newRow("a film listed alone: the output folder") << "/out" << "/m/A/film.mkv" << "" << "/out/film.mkv"
                                                                << ".mkv";
        QTest::newRow("listed alone: the output folder") << "/out/" << "/m/A/Disc 1/01 Intro.flac" << "" << "/out/01 Intro.ac3" << ".ac3";
        QTest::newRow("from a folder: its sub-folders")
            << "/out/" << "/m/A/Disc 1/01 Intro.flac" << "/m/" << "/out/A/Disc 1/01 Intro.ac3" << ".ac3";
        QTest::newRow("typed without its separator") << "/out" << "/m/A/x.wav" << "/m/" << "/out/A/x.ac3" << ".ac3";
        QTest::newRow("empty text: beside the input, the tree as it is")
            << "" << "/m/A/Disc 1/x.wav" << "/m/" << "/m/A/Disc 1/x.ac3" << ".ac3";
        QTest::newRow("a climbing path goes to the output folder itself")
            << "/out/" << "/m/../x.wav" << "/m/" << "/out/x.ac3" << ".ac3";
    }

    void treeKeptBelowTheOutputFolder()
    {
        QFETCH(QString, text);
        QFETCH(QString, file);
        QFETCH(QString, base);
        QFETCH(QString, output);
        QFETCH(QString, extension);
        QCOMPARE(PlainOutputPathFor(text, TInputEntry{file, base}, extension), output);
    }

    // The " - N" rule looks within each sub-folder: same names in two albums are no clash.
    void numbersWithinEachSubFolder()
    {
        QTemporaryDir out;
        const QString root = out.path() + "/";
        const TInputEntry a{"/m/A/01 Intro.wav", "/m/"}, b{"/m/B/01 Intro.wav", "/m/"};
        QCOMPARE(MakeOutputFolderFor(OutputPathFor(root, a, 0)), QString());
        QFile(OutputPathFor(root, a, 0)).open(QIODevice::WriteOnly);
        QCOMPARE(OutputPathFor(root, b, 1), root + "B/01 Intro.ac3");
        QCOMPARE(OutputPathFor(root, a, 2), root + "A/01 Intro - 3.ac3");
        QVERIFY(QFileInfo(root + "A").isDir());
        // A film listed from the output folder itself: its copy never takes the input's place.
        QVERIFY(QDir().mkpath(root + "Sub"));
        QFile(root + "Sub/film.mkv").open(QIODevice::WriteOnly);
        QCOMPARE(OutputPathFor(root, TInputEntry{root + "Sub/film.mkv", root}, 3, ".mkv"), root + "Sub/film - 4.mkv");
        QFile(root + "C").open(QIODevice::WriteOnly); // a file where a folder is to be
        QVERIFY(!MakeOutputFolderFor(root + "C/x.ac3").isEmpty());
    }

    void freeName_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("nothing there") << QStringList{} << "/o/a.ac3";
        QTest::newRow("numbered name taken, plain one free") << QStringList{"/o/a - 3.ac3"} << "/o/a.ac3";
        QTest::newRow("plain name taken") << QStringList{"/o/a.ac3"} << "/o/a - 3.ac3";
        QTest::newRow("third run of the list")
            << QStringList{"/o/a.ac3", "/o/a - 3.ac3"} << "/o/a - 4.ac3";
        QTest::newRow("several numbers taken")
            << QStringList{"/o/a.ac3", "/o/a - 3.ac3", "/o/a - 4.ac3", "/o/a - 5.ac3", "/o/a - 7.ac3"} << "/o/a - 6.ac3";
    }

    void freeName()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, chosen);
        const QSet<QString> files(taken.begin(), taken.end());
        QCOMPARE(FreeOutputPath("/o/a.ac3", 3, [&](const QString& path) { return files.contains(path); }), chosen);
    }
};

QTEST_GUILESS_MAIN(TestOutputPath)
#include "tst_outputpath.moc"
