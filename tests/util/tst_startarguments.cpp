#include "util/startarguments.h"

#include <QTest>

Q_DECLARE_METATYPE(TStartAction)

class TestStartArguments : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void answers();
    void argumentsOfMain();
};

void TestStartArguments::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<TStartAction>("action");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("misuse");

    using A = TStartAction;
    QTest::newRow("nothing") << QStringList{} << A::OpenWindow << QStringList{} << QString();
    QTest::newRow("relative and absolute names, in order")
        << QStringList{"b.wav", "/music/a.wav", "sub/../c.WAV", "folder/"} << A::OpenWindow
        << QStringList{"/work/b.wav", "/music/a.wav", "/work/c.WAV", "/work/folder"} << QString();
    QTest::newRow("Cyrillic and spaces kept")
        << QStringList{QString::fromUtf8("моя песня.wav")} << A::OpenWindow
        << QStringList{QString::fromUtf8("/work/моя песня.wav")} << QString();
    QTest::newRow("empty argument names nothing") << QStringList{""} << A::OpenWindow << QStringList{} << QString();
    QTest::newRow("lone dash is a name") << QStringList{"-"} << A::OpenWindow << QStringList{"/work/-"} << QString();
    QTest::newRow("after -- everything is a name")
        << QStringList{"--", "-x.wav", "--help"} << A::OpenWindow << QStringList{"/work/-x.wav", "/work/--help"}
        << QString();
    QTest::newRow("--help") << QStringList{"--help"} << A::ShowHelp << QStringList{} << QString();
    QTest::newRow("-h among names") << QStringList{"a.wav", "-h"} << A::ShowHelp << QStringList{"/work/a.wav"} << QString();
    QTest::newRow("--version") << QStringList{"--version"} << A::ShowVersion << QStringList{} << QString();
    QTest::newRow("first of version and help wins") << QStringList{"-v", "--help"} << A::ShowVersion << QStringList{}
                                                    << QString();
    QTest::newRow("unknown long option") << QStringList{"a.wav", "--bogus", "b.wav"} << A::Misuse << QStringList{}
                                         << "--bogus";
    QTest::newRow("unknown short option") << QStringList{"-x"} << A::Misuse << QStringList{} << "-x";
    QTest::newRow("misuse beats help") << QStringList{"--help", "--helpp"} << A::Misuse << QStringList{} << "--helpp";
    QTest::newRow("Qt option with its value")
        << QStringList{"-platform", "offscreen", "a.wav"} << A::OpenWindow << QStringList{"/work/a.wav"} << QString();
    QTest::newRow("Qt option with two dashes and =")
        << QStringList{"--style=fusion", "a.wav"} << A::OpenWindow << QStringList{"/work/a.wav"} << QString();
    QTest::newRow("Qt flag takes no value")
        << QStringList{"-reverse", "a.wav"} << A::OpenWindow << QStringList{"/work/a.wav"} << QString();
    QTest::newRow("prefix of a Qt option is unknown") << QStringList{"-plat", "x"} << A::Misuse << QStringList{}
                                                      << "-plat";
}

void TestStartArguments::parse()
{
    QFETCH(QStringList, args);
    QFETCH(TStartAction, action);
    QFETCH(QStringList, names);
    QFETCH(QString, misuse);

    const StartArguments start = ParseStartArguments(args, "/work");
    QCOMPARE(start.action, action);
    QCOMPARE(start.names, names);
    QCOMPARE(start.misuse, misuse);
}

void TestStartArguments::answers()
{
    const StartAnswer help = AnswerWithoutWindow({TStartAction::ShowHelp, {}, {}});
    QVERIFY(help.text.startsWith("Usage: zarvogui [OPTION]... [FILE|FOLDER]...\n"));
    QVERIFY(!help.toStandardError);
    QCOMPARE(help.exitCode, 0);

    const StartAnswer version = AnswerWithoutWindow({TStartAction::ShowVersion, {}, {}});
    QCOMPARE(version.text, QStringLiteral("zarvogui " ZARVO_TEST_VERSION "\n"));
    QCOMPARE(version.exitCode, 0);

    const StartAnswer misuse = AnswerWithoutWindow({TStartAction::Misuse, {}, "--bogus"});
    QVERIFY2(misuse.text.startsWith("zarvogui: unknown option '--bogus'\n"), qPrintable(misuse.text));
    QVERIFY2(misuse.text.contains(help.text), "misuse prints the usage after the complaint");
    QVERIFY(misuse.toStandardError);
    QCOMPARE(misuse.exitCode, 2);
}

void TestStartArguments::argumentsOfMain()
{
    const QByteArray cyrillic = QString::fromUtf8("звук.wav").toLocal8Bit();
    const char* argv[] = {"zarvogui", "a.wav", cyrillic.constData(), ""};
    QCOMPARE(ArgumentsOf(4, argv), (QStringList{"a.wav", QString::fromLocal8Bit(cyrillic), ""}));
}

QTEST_GUILESS_MAIN(TestStartArguments)
#include "tst_startarguments.moc"
