#include "util/nativenames.h"

#include <QTest>

class TestNativeNames : public QObject
{
    Q_OBJECT

private slots:
    void everyNameComesBackByteForByte_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("validUtf8");
        QTest::newRow("plain") << QByteArray("/music/a.wav") << true;
        QTest::newRow("Cyrillic") << QByteArray("/музыка/песня.wav") << true;
        QTest::newRow("four-byte character") << QByteArray("/\xF0\x9F\x8E\xB5.wav") << true;
        QTest::newRow("character whose low surrogate looks stray") << QByteArray("/\xF0\x90\x82\x80.wav") << true;
        QTest::newRow("byte 0xFF") << QByteArray("/in/a\xFF.wav") << false;
        QTest::newRow("Latin-1 name") << QByteArray("/caf\xE9 cr\xE8me.wav") << false;
        QTest::newRow("character cut at the end") << QByteArray("/a\xD0") << false;
        QTest::newRow("character cut by a slash") << QByteArray("/a\xE2\x82/b.wav") << false;
        QTest::newRow("overlong slash") << QByteArray("/a\xC0\xAF.wav") << false;
        QTest::newRow("encoded surrogate") << QByteArray("/a\xED\xA0\x80.wav") << false;
        QTest::newRow("past Unicode") << QByteArray("/a\xF4\x90\x80\x80.wav") << false;
        QTest::newRow("stray continuation bytes") << QByteArray("/\x80\xBF\xC3\xA9\x80") << false;
    }

    void everyNameComesBackByteForByte()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, validUtf8);
        const QString name = FileNameFromBytes(bytes);
        QCOMPARE(FileNameToBytes(name), bytes);
        QCOMPARE(HasStrayBytes(name), !validUtf8);
        if (validUtf8) {
            QCOMPARE(name, QString::fromUtf8(bytes)); // what Qt shows for it, unchanged
        } else {
            QVERIFY2(name.toUtf8() != bytes, "Qt's own conversion would have kept it: no need for this");
            QVERIFY(name.startsWith(u'/'));
        }
    }
};

QTEST_GUILESS_MAIN(TestNativeNames)
#include "tst_nativenames.moc"
