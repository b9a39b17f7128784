// The encoder's parts on their own: the temporary output and its publication.

#include "outputfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestEncoderParts : public QObject {
    Q_OBJECT

private slots:
    void temporaryNameFitsTheFolder_data();
    void temporaryNameFitsTheFolder();
    void signalAfterPublishingKeepsTheOutput();
    void signalBeforePublishingRemovesEverything();
};

void TestEncoderParts::temporaryNameFitsTheFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");   // the temporary name without the folder

    QTest::newRow("short") << "song.ac3" << ".song.ac3.XXXXXX.part";
    QTest::newRow("242 bytes: fits whole") << QString(238, 'a') + ".ac3" << "." + QString(238, 'a') + ".ac3.XXXXXX.part";
    QTest::newRow("255 bytes: cut") << QString(251, 'a') + ".ac3" << "." + QString(242, 'a') + ".XXXXXX.part";
    // 2-byte characters: a cut through one would leave a broken name.
    QTest::newRow("Cyrillic, cut between characters") << QString(125, QChar(0x0436)) + ".ac3"
                                                      << "." + QString(121, QChar(0x0436)) + ".XXXXXX.part";
}

void TestEncoderParts::temporaryNameFitsTheFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const std::string temp = TemporaryNameFor("/out/" + name.toStdString(), 255);
    QCOMPARE(QString::fromStdString(temp), "/out/" + expected);
    QVERIFY(temp.size() - 5 <= 255);
}

// A signal that comes once the output is in place must not call the run a failure.
void TestEncoderParts::signalAfterPublishingKeepsTheOutput()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("out.ac3").toStdString();
    OutputFile output;
    std::string error;
    QVERIFY(output.Create(path, error));
    const std::string temp = output.TemporaryPath();
    QVERIFY(write(output.Descriptor(), "x", 1) == 1);
    QVERIFY2(output.Publish(error), error.c_str());
    QVERIFY(output.AbandonForSignal());
    QVERIFY(QFile::exists(QString::fromStdString(path)));
    QVERIFY(!QFile::exists(QString::fromStdString(temp)));
}

void TestEncoderParts::signalBeforePublishingRemovesEverything()
{
    QTemporaryDir dir;
    OutputFile output;
    std::string error;
    QVERIFY(output.Create(dir.filePath("out.ac3").toStdString(), error));
    QVERIFY(!output.AbandonForSignal());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

QTEST_GUILESS_MAIN(TestEncoderParts)
#include "tst_encoder_parts.moc"
