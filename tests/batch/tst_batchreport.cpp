#include "engine/batchreport.h"

#include <QTest>

namespace {

TRunResult Exited(int code) { return {TRunResult::Exited, code, 0, 0}; }
TRunResult Crashed(int signal) { return {TRunResult::Crashed, -1, signal, 0}; }
TRunResult NotStarted() { return {TRunResult::FailedToStart, -1, 0, 0}; }

} // namespace

class TestBatchReport : public QObject
{
    Q_OBJECT

private slots:
    void everyRunExitingWithZeroIsASuccess()
    {
        TBatchReport report;
        report.Start();
        for (const char* input : {"/in/a.wav", "/in/b.wav"}) {
            report.Begin(input);
            report.NoteLine("encoded 1536 frames");
            report.Finish(Exited(0));
        }
        QVERIFY(report.Succeeded());
        QCOMPARE(report.ClosingMessage(), QStringLiteral("Encoding finished successfully !"));
    }

    // With -dnorm auto each file's measured loudness heads its part of the details, and a
    // clean batch shows them too.
    void theDetailsNameEachFilesLoudness()
    {
        TBatchReport report;
        report.Start();
        report.Begin("/in/a.wav");
        report.NoteLine("done: 10 frames");
        report.Finish(Exited(0));
        QVERIFY(!report.HasLoudness());
        report.Begin("/in/film.wav");
        report.NoteLine("loudness: -26.6 LKFS, dialogue level 27");
        report.Finish(Exited(0));
        report.Begin("/in/quiet.wav");
        report.NoteLine("warning: /in/quiet.wav: the file is silent: its loudness cannot be measured, dialogue level 31");
        report.NoteLine("loudness: silent, dialogue level 31");
        report.NoteLine("error: /in/quiet.wav: cannot write");
        report.Finish(Exited(3));
        report.Begin("/in/b.wav");
        report.NoteLine("loudness:"); // nothing after the marker names nothing
        report.Finish(Exited(0));
        QVERIFY(report.HasLoudness());
        const QString details = report.Details();
        QVERIFY2(details.contains("== /in/a.wav (Done)\n"), qPrintable(details));
        QVERIFY2(details.contains("== /in/film.wav (Done; -26.6 LKFS, dialogue level 27)\n"), qPrintable(details));
        QVERIFY2(details.contains("== /in/quiet.wav (Failed, exit code 3; silent, dialogue level 31)\n"),
                 qPrintable(details));
        QVERIFY2(details.contains("== /in/b.wav (Done)\n"), qPrintable(details));
    }

    void aCleanBatchSaysWhatWasWrittenWhere_data()
    {
        QTest::addColumn<QStringList>("outputs"); // "written|plain" for each file
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("folder");
        QTest::newRow("one file") << QStringList{"/out/a.ac3|/out/a.ac3"} << "1 file written to /out/" << "/out/";
        QTest::newRow("numbered names named")
            << QStringList{"/out/a.ac3|/out/a.ac3", "/out/b - 2.ac3|/out/b.ac3", "/out/c - 4.ac3|/out/c.ac3"}
            << "3 files written to /out/\nb.ac3 was already there: written as b - 2.ac3"
               "\nc.ac3 was already there: written as c - 4.ac3"
            << "/out/";
        QTest::newRow("beside inputs in two folders")
            << QStringList{"/in/a.ac3|/in/a.ac3", "/in2/b.ac3|/in2/b.ac3"} << "2 files written to several folders"
            << QString();
    }

    void aCleanBatchSaysWhatWasWrittenWhere()
    {
        QFETCH(QStringList, outputs);
        QFETCH(QString, summary);
        QFETCH(QString, folder);
        TBatchReport report;
        report.Start();
        for (const QString& o : outputs) {
            report.Begin("/in/x.wav", o.section('|', 0, 0), o.section('|', 1, 1));
            report.Finish(Exited(0));
        }
        QCOMPARE(report.ClosingMessage(), QStringLiteral("Encoding finished successfully !"));
        QCOMPARE(report.WrittenSummary(), summary);
        QCOMPARE(report.OutputFolder(), folder);
    }

    void anEmptyBatchIsASuccess()
    {
        TBatchReport report;
        report.Start();
        QCOMPARE(report.ClosingMessage(), QStringLiteral("Encoding finished successfully !"));
    }

    void failuresNameTheirInputHowTheyEndedAndTheirLastLine()
    {
        TBatchReport report;
        report.Start();
        report.Begin("/in/good.wav");
        report.Finish(Exited(0));
        report.Begin("/in/bad.wav");
        report.NoteLine("error: /in/bad.wav: not a WAV file");
        report.NoteLine("   "); // blank lines explain nothing
        report.Finish(Exited(2));
        report.Begin("/in/crash.wav");
        report.Finish(Crashed(11));
        report.Begin(QString::fromUtf8("/in/песня.wav"));
        report.Finish(NotStarted());

        QCOMPARE(report.Files(), 4);
        QCOMPARE(report.Failures(), 3);
        QCOMPARE(report.ClosingMessage(),
                 QString::fromUtf8("Encoding finished with errors: 3 of 4 files failed.\n"
                                   "\n/in/bad.wav: exit code 2\n    error: not a WAV file"
                                   "\n/in/crash.wav: killed by signal 11 (SIGSEGV)"
                                   "\n/in/песня.wav: could not be started"));
    }

    void theLastLineBelongsToItsOwnRun()
    {
        TBatchReport report;
        report.Start();
        report.Begin("/in/a.wav");
        report.NoteLine("error: from the first run");
        report.Finish(Exited(0));
        report.Begin("/in/b.wav");
        report.Finish(Exited(1));
        QVERIFY(!report.ClosingMessage().contains("first run"));
    }

    void aLongListIsCut()
    {
        TBatchReport report;
        report.Start();
        for (int i = 0; i < 13; ++i) {
            report.Begin(QStringLiteral("/in/%1.wav").arg(i));
            report.Finish(Exited(1));
        }
        const QString text = report.ClosingMessage();
        QVERIFY(text.startsWith("Encoding finished with errors: 13 of 13 files failed."));
        QVERIFY(text.contains("/in/9.wav: exit code 1"));
        QVERIFY(!text.contains("/in/10.wav"));
        QVERIFY(text.endsWith("\nand 3 more"));
    }

    void manyWarningsAreCutInTheMessageButCounted()
    {
        TBatchReport report;
        report.Start();
        report.Begin("/in/a.wav");
        for (int i = 1; i <= 8; ++i)
            report.NoteLine("warning: number " + QByteArray::number(i));
        report.NoteLine("Warning: not ours, the marker is lower case");
        QCOMPARE(report.Finish(Exited(0)), TFileState::DoneWithWarnings);
        const QString text = report.ClosingMessage();
        QVERIFY2(text.startsWith("Encoding finished with warnings\n\n/in/a.wav:\n    warning: number 1\n"), qPrintable(text));
        QVERIFY(text.contains("warning: number 5\n    and 3 more"));
        QVERIFY(!text.contains("number 6"));
        QVERIFY(!text.contains("not ours"));
    }

    void aFailureOutweighsWarnings()
    {
        TBatchReport report;
        report.Start();
        report.Begin("/in/a.wav");
        report.NoteLine("warning: clipping");
        QCOMPARE(report.Finish(Exited(0)), TFileState::DoneWithWarnings);
        report.Begin("/in/b.wav");
        report.NoteLine("warning: clipping");
        QCOMPARE(report.Finish(Exited(1)), TFileState::Failed);
        QCOMPARE(report.Result(), TBatchReport::Outcome::Errors);
        // The files with warnings are counted too, not hidden behind the failure.
        QVERIFY2(report.ClosingMessage().startsWith(
                     "Encoding finished with errors: 1 of 2 files failed, 1 done with warnings.\n"),
                 qPrintable(report.ClosingMessage()));
        QVERIFY(report.Details().contains("== /in/b.wav (Failed, exit code 1)\nwarning: clipping\n"));
    }

    void targetNotesEndTheMessageOnce()
    {
        const QString lowered = QStringLiteral("DVD-Video takes at most 448 kbit/s: encoded at 448 kbit/s, not 640.");
        const QString constant = QStringLiteral("DVD-Video takes a constant bit rate: encoded at 448 kbit/s.");
        TBatchReport report;
        report.Start();
        for (const QString& note : {lowered, QString(), lowered, constant}) {
            report.Begin("/in/a.wav");
            report.AddNote(note);
            report.Finish(Exited(0));
        }
        QCOMPARE(report.ClosingMessage(), "Encoding finished successfully !\n\n" + lowered + '\n' + constant);
        report.Begin("/in/b.wav");
        report.NoteLine("error: cannot open");
        report.Finish(Exited(2));
        QVERIFY2(report.ClosingMessage().startsWith("Encoding finished with errors") &&
                     report.ClosingMessage().endsWith("error: cannot open\n\n" + lowered + '\n' + constant),
                 qPrintable(report.ClosingMessage()));
        report.Start();
        QCOMPARE(report.ClosingMessage(), QStringLiteral("Encoding finished successfully !"));
    }

    // Under the file's name its lines do not name it again, and no line speaks of a switch the
    // window does not offer.
    void theMessageNamesEachFileOnce_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("shown");
        QTest::newRow("warning") << QByteArray("warning: /in/a b.mkv: the file is cut short") << 0
                                 << "warning: the file is cut short";
        QTest::newRow("error") << QByteArray("error: /in/a b.mkv: cannot read the input") << 2
                               << "error: cannot read the input";
        QTest::newRow("another file's name stays")
            << QByteArray("warning: /in/a b.mkv.bak: old") << 0 << "warning: /in/a b.mkv.bak: old";
        QTest::newRow("the name further on stays")
            << QByteArray("warning: reading /in/a b.mkv: slow") << 0 << "warning: reading /in/a b.mkv: slow";
        QTest::newRow("a film with two audio streams")
            << QByteArray("warning: /in/a b.mkv: encoding stream 1 (ac3, 5.1(side), 48000 Hz); the file also holds "
                          "stream 2 (aac, stereo, 48000 Hz) (-track N chooses)")
            << 0
            << "warning: encoding stream 1 (ac3, 5.1(side), 48000 Hz); the file also holds stream 2 (aac, stereo, "
               "48000 Hz)";
    }

    void theMessageNamesEachFileOnce()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, exitCode);
        QFETCH(QString, shown);
        TBatchReport report;
        report.Start();
        report.Begin("/in/a b.mkv");
        report.NoteLine(line);
        report.Finish(Exited(exitCode));
        const QString text = report.ClosingMessage();
        QVERIFY2(text.split('\n').contains("    " + shown), qPrintable(text));
        QVERIFY2(!text.contains("-track"), qPrintable(text));
        // What the window does instead is said once, below the list.
        const QString note = "Of a file with several audio streams, the one the file marks as its main one (else its "
                             "first) was encoded; the entry's menu “Audio track” chooses another.";
        QCOMPARE(text.endsWith("\n\n" + note), line.contains("-track"));
        // The details keep the encoder's own words, the file's name in them too, but the switch.
        QCOMPARE(report.Details(), QStringLiteral("== /in/a b.mkv (%1)\n").arg(exitCode ? "Failed, exit code 2"
                                                                                         : "Done with warnings") +
                                       QString::fromUtf8(line).remove(" (-track N chooses)") + "\n");
    }

    // Every closing message tells how many files were written, where, and which got a numbered name.
    void everyOutcomeSaysWhatWasWritten_data()
    {
        QTest::addColumn<QStringList>("runs"); // "input|exit code or stop|written|plain", one per file
        QTest::addColumn<QString>("summary");
        QTest::newRow("with warnings")
            << QStringList{"/in/film.mkv|warn|/out/film - 13.ac3|/out/film.ac3", "/in/b.wav|0|/out/b.ac3|/out/b.ac3"}
            << "2 files written to /out/\nfilm.ac3 was already there: written as film - 13.ac3";
        QTest::newRow("with failures")
            << QStringList{"/in/a.wav|0|/out/a - 1.ac3|/out/a.ac3", "/in/b.wav|2|/out/b - 2.ac3|/out/b.ac3"}
            << "1 file written to /out/\na.ac3 was already there: written as a - 1.ac3";
        QTest::newRow("stopped after one")
            << QStringList{"/in/a.wav|0|/out/a - 1.ac3|/out/a.ac3", "/in/b.wav|stop|/out/b.ac3|/out/b.ac3"}
            << "1 file written to /out/\na.ac3 was already there: written as a - 1.ac3";
        QTest::newRow("nothing written") << QStringList{"/in/a.wav|stop|/out/a.ac3|/out/a.ac3"}
                                         << "No file was written.";
        // A film named below the summary only when it was written; the music beside it is no film.
        QTest::newRow("films written beside an AC-3 file")
            << QStringList{"/out/film.mkv|0|/out/film - 1.mkv|/out/film.mkv", "/in/b.wav|0|/out/b.ac3|/out/b.ac3",
                           "/in/other.mp4|0|/out/other.mkv|/out/other.mkv", "/in/bad.mkv|2|/out/bad.mkv|/out/bad.mkv"}
            << "3 files written to /out/\nfilm.mkv was already there: written as film - 1.mkv\n"
               "Films with the AC-3 track: film - 1.mkv, other.mkv";
    }

    void everyOutcomeSaysWhatWasWritten()
    {
        QFETCH(QStringList, runs);
        QFETCH(QString, summary);
        TBatchReport report;
        report.Start();
        for (const QString& run : runs) {
            const QStringList part = run.split('|');
            report.Begin(part[0], part[2], part[3]);
            if (part[1] == "stop") {
                report.FinishStopped();
                continue;
            }
            if (part[1] == "warn")
                report.NoteLine("warning: " + part[0].toUtf8() + ": clipping");
            report.Finish(Exited(part[1] == "warn" ? 0 : part[1].toInt()));
        }
        QCOMPARE(report.WrittenSummary(), summary);
    }

    void startForgetsTheLastBatch()
    {
        TBatchReport report;
        report.Begin("/in/a.wav");
        report.Finish(Exited(1));
        report.Start();
        QVERIFY(report.Succeeded());
        QCOMPARE(report.Files(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBatchReport)
#include "tst_batchreport.moc"
