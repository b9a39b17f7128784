#include "util/codepage.h"
#include "util/filenames.h"
#include "util/intread.h"
#include "util/textops.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestUtil : public QObject
{
    Q_OBJECT
private slots:
    void readInteger_data();
    void readInteger();
    void textBeforeAfter_data();
    void textBeforeAfter();
    void fileNames_data();
    void fileNames();
    void fileExists();
    void codePage();
};

void TestUtil::readInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << "42" << true << 42;
    QTest::newRow("leading blanks") << "   7" << true << 7;
    QTest::newRow("plus and zeros") << "+007" << true << 7;
    QTest::newRow("minus") << "-3" << true << -3;
    QTest::newRow("minus zero one") << "-01" << true << -1;
    QTest::newRow("int max") << "2147483647" << true << 2147483647;
    QTest::newRow("int min") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("one past max") << "2147483648" << false << 0;
    QTest::newRow("one past min") << "-2147483649" << false << 0;
    QTest::newRow("very long") << "99999999999999999999999" << false << 0;
    QTest::newRow("dollar hex") << "$1F" << true << 31;
    QTest::newRow("x hex") << "x10" << true << 16;
    QTest::newRow("X hex") << "X10" << true << 16;
    QTest::newRow("0x hex") << "0x1f" << true << 31;
    QTest::newRow("0X hex") << "0XfF" << true << 255;
    QTest::newRow("hex as 32-bit pattern") << "$FFFFFFFF" << true << -1;
    QTest::newRow("negated hex") << "-$10" << true << -16;
    QTest::newRow("hex leading zeros") << "$000000001" << true << 1;
    QTest::newRow("hex over 32 bits") << "$100000000" << false << 0;
    QTest::newRow("blank then hex") << " 0x10" << true << 16;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("lone sign") << "-" << false << 0;
    QTest::newRow("lone prefix") << "$" << false << 0;
    QTest::newRow("lone 0x") << "0x" << false << 0;
    QTest::newRow("trailing blank") << "42 " << false << 0;
    QTest::newRow("blank after sign") << "- 4" << false << 0;
    QTest::newRow("decimal point") << "4.5" << false << 0;
    QTest::newRow("two signs") << "+-4" << false << 0;
    QTest::newRow("tab is no blank") << "\t4" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("hex digit in decimal") << "1f" << false << 0;
    QTest::newRow("arabic-indic digit") << QString::fromUtf8("\u0664") << false << 0;
}

void TestUtil::readInteger()
{
    QFETCH(QString, text);
    QFETCH(bool, reads);
    QFETCH(int, value);

    const auto wide = ReadInteger(QStringView(text));
    const QByteArray bytes = text.toUtf8();
    const auto narrow = ReadInteger(QByteArrayView(bytes));
    QCOMPARE(wide.has_value(), reads);
    QCOMPARE(narrow.has_value(), reads);
    if (reads) {
        QCOMPARE(*wide, value);
        QCOMPARE(*narrow, value);
    }
}

void TestUtil::textBeforeAfter_data()
{
    QTest::addColumn<QByteArray>("marker");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("middle") << QByteArray("%") << QByteArray("ab%cd") << QByteArray("ab") << QByteArray("cd");
    QTest::newRow("first occurrence") << QByteArray("%") << QByteArray("a%b%c") << QByteArray("a") << QByteArray("b%c");
    QTest::newRow("absent") << QByteArray("%") << QByteArray("abc") << QByteArray() << QByteArray();
    QTest::newRow("begins text") << QByteArray("%") << QByteArray("%abc") << QByteArray() << QByteArray("abc");
    QTest::newRow("ends text") << QByteArray("%") << QByteArray("abc%") << QByteArray("abc") << QByteArray();
    QTest::newRow("long marker") << QByteArray("progress: ") << QByteArray("x progress: 42")
                                 << QByteArray("x ") << QByteArray("42");
    QTest::newRow("case sensitive") << QByteArray("progress: ") << QByteArray("Progress: 42")
                                    << QByteArray() << QByteArray();
    QTest::newRow("empty text") << QByteArray("%") << QByteArray() << QByteArray() << QByteArray();
}

void TestUtil::textBeforeAfter()
{
    QFETCH(QByteArray, marker);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QCOMPARE(TextBefore(marker, text), before);
    QCOMPARE(TextAfter(marker, text), after);
    QCOMPARE(TextBefore(QByteArrayView(marker), QByteArrayView(text)).toByteArray(), before);
    QCOMPARE(TextAfter(QByteArrayView(marker), QByteArrayView(text)).toByteArray(), after);
}

void TestUtil::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("ac3");

    QTest::newRow("usual") << "/in/song.wav" << "/in/" << "song.wav" << ".wav" << "/in/song.ac3";
    QTest::newRow("two dots") << "/in/my.song.wav" << "/in/" << "my.song.wav" << ".wav" << "/in/my.song.ac3";
    QTest::newRow("no dot") << "/in/take1" << "/in/" << "take1" << "" << "/in/take1.ac3";
    QTest::newRow("dot in folder only") << "/in.d/take1" << "/in.d/" << "take1" << "" << "/in.d/take1.ac3";
    QTest::newRow("bare name") << "song.WAV" << "" << "song.WAV" << ".WAV" << "song.ac3";
    QTest::newRow("colon is a name character") << "/in/a:b.wav" << "/in/" << "a:b.wav" << ".wav" << "/in/a:b.ac3";
    QTest::newRow("trailing slash") << "/in/" << "/in/" << "" << "" << "/in/.ac3";
    QTest::newRow("hidden file") << "/in/.wav" << "/in/" << ".wav" << ".wav" << "/in/.ac3";
    QTest::newRow("cyrillic") << QString::fromUtf8("/музыка/песня.wav") << QString::fromUtf8("/музыка/")
                              << QString::fromUtf8("песня.wav") << ".wav" << QString::fromUtf8("/музыка/песня.ac3");
}

void TestUtil::fileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QString, file);
    QFETCH(QString, ext);
    QFETCH(QString, ac3);
    QCOMPARE(ExtractFilePath(name), path);
    QCOMPARE(ExtractFileName(name), file);
    QCOMPARE(ExtractFileExt(name), ext);
    QCOMPARE(ChangeFileExt(name, ".ac3"), ac3);
}

void TestUtil::fileExists()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath("a.wav"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(dir.path()).mkdir("folder.wav"));

    QVERIFY(FileExists(dir.filePath("a.wav")));
    QVERIFY(!FileExists(dir.filePath("folder.wav")));
    QVERIFY(!FileExists(dir.filePath("missing.wav")));
    QVERIFY(!FileExists(QString()));
}

void TestUtil::codePage()
{
    const QString name = QString::fromUtf8("/tmp/Песня \"1\" $x.wav");
    QCOMPARE(FromAnsi(ToAnsi(name)), name);
    QCOMPARE(FromAnsi(QByteArrayView("abc\0def", 7)), QString("abc"));
    QCOMPARE(WideLowerCase(QString::fromUtf8("ПЕСНЯ.WAV")), QString::fromUtf8("песня.wav"));
}

QTEST_GUILESS_MAIN(TestUtil)
#include "tst_util.moc"
