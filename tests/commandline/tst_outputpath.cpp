// Where each output goes: the folder from the output folder text, and a name that is free.
#include "engine/outputpath.h"

#include <QSet>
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
