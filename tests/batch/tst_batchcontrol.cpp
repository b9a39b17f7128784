#include "batchfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString Caption = QStringLiteral("ZarvoGUI 1.4");
const QString EncodeCaption = QString::fromUtf8("&Кодировать");
const QString StopCaption = QString::fromUtf8("О&становить");

// The Yes/No question on show, if any.
QMessageBox* OpenQuestion()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible() && box->button(QMessageBox::Yes))
            return box;
    return nullptr;
}

} // namespace

class TestBatchControl : public QObject
{
    Q_OBJECT

private:
    BatchFixture f;

    void stopWith(const QString& trigger)
    {
        if (trigger == "Esc")
            QTest::keyClick(f.form.get(), Qt::Key_Escape);
        else
            f.Encode();
    }

private slots:
    void initTestCase() { QVERIFY(f.Prepare()); }
    void init() { QVERIFY(f.OpenWindow()); }
    void cleanup() { f.form.reset(); }

    void stopInTheMiddleOfAFile_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QByteArray>("onTerm");
        QTest::addColumn<bool>("killedAfterGrace");
        QTest::newRow("button, encoder ends on SIGTERM") << "button" << QByteArray("record TERM") << false;
        QTest::newRow("Esc, encoder ends on SIGTERM") << "Esc" << QByteArray("record TERM") << false;
        QTest::newRow("encoder ignoring SIGTERM is killed after 2 s")
            << "button" << QByteArray("record TERM carry-on") << true;
    }

    void stopInTheMiddleOfAFile()
    {
        QFETCH(QString, trigger);
        QFETCH(QByteArray, onTerm);
        QFETCH(bool, killedAfterGrace);
        // Like the real encoder, b.wav's run writes nothing under the output name before it ends.
        f.Script("[b.wav]\n" + onTerm + "\nprint progress: 40%\\r\\n\nhang\n[*]\noutput AC3\n");
        f.AddEntries({"a.wav", "b.wav", "c.wav"});
        f.dialogs.confirmAnswers = {true};
        f.Encode();
        QCOMPARE(f.EncodeButton()->text(), StopCaption);

        // During the batch: the title counts files and the running file's percentage.
        QTRY_COMPARE_WITH_TIMEOUT(f.form->windowTitle(), QString::fromUtf8("ZarvoGUI 1.4 — 2/3 · 40%"), 10000);
        QCOMPARE(f.States(), (QStringList{"Done", "Encoding", "Waiting"}));
        // Someone else writes a file at the output name while the encoder runs.
        QFile theirs(f.outDir + "b.ac3");
        QVERIFY(theirs.open(QIODevice::WriteOnly));
        theirs.write("theirs");
        theirs.close();

        QElapsedTimer stopping;
        stopping.start();
        stopWith(trigger);
        QCOMPARE(f.dialogs.questions.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 10000);
        if (killedAfterGrace)
            QVERIFY2(stopping.elapsed() >= 1900, qPrintable(QString::number(stopping.elapsed())));

        // The encoder was asked to end (it removes its own unfinished output), nothing ran after
        // it, and the file it never reported as its own is left alone.
        const QList<StandinRun> runs = f.Runs();
        QCOMPARE(runs.size(), 2);
        QCOMPARE(f.RecordedSignals(), QStringList{QStringLiteral("%1 15").arg(runs[1].pid)});
        QVERIFY(QFile::exists(f.outDir + "a.ac3"));
        QVERIFY(theirs.open(QIODevice::ReadOnly));
        QCOMPARE(theirs.readAll(), QByteArray("theirs"));
        QVERIFY(!QFile::exists(f.outDir + "c.ac3"));

        const FakeDialogs::Shown& shown = f.dialogs.messages[0];
        QCOMPARE(shown.text, QStringLiteral("Encoding stopped: 1 done, 2 stopped, 0 failed."));
        QCOMPARE(shown.icon, QMessageBox::Information);
        QVERIFY2(shown.details.contains(f.tmp.path() + "/in/b.wav (Stopped)"), qPrintable(shown.details));
        QCOMPARE(f.States(), (QStringList{"Done", "Stopped", "Stopped"}));
        QCOMPARE(f.form->windowTitle(), Caption);
        QCOMPARE(f.EncodeButton()->text(), EncodeCaption);
        QVERIFY(f.EncodeButton()->isEnabled());
    }

    void declinedStopLetsTheBatchGoOn()
    {
        f.Script("pause 600\noutput AC3\n");
        f.AddEntries({"a.wav", "b.wav"});
        f.dialogs.confirmAnswers = {false};
        f.Encode();
        QTRY_COMPARE(f.Runs().size(), 1);
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
        QCOMPARE(f.dialogs.questions.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 10000);
        QCOMPARE(f.Runs().size(), 2);
        QVERIFY(f.RecordedSignals().isEmpty());
        QCOMPARE(f.dialogs.messages[0].text, QStringLiteral("Encoding finished successfully !"));
        QCOMPARE(f.States(), (QStringList{"Done", "Done"}));
    }

    void closingDuringABatchAsksTheStopQuestion_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("No: the window stays and the batch goes on") << false;
        QTest::newRow("Yes: the encoder is stopped, then the window closes") << true;
    }

    void closingDuringABatchAsksTheStopQuestion()
    {
        QFETCH(bool, answer);
        f.Script("[a.wav]\nrecord TERM\nprint progress: 30%\\r\\n\nhang\n[*]\noutput AC3\n");
        f.AddEntries({"a.wav", "b.wav"});
        f.Encode();
        QTRY_COMPARE_WITH_TIMEOUT(f.form->windowTitle(), QString::fromUtf8("ZarvoGUI 1.4 — 1/2 · 30%"), 10000);
        f.dialogs.confirmAnswers = {answer};
        QCOMPARE(f.form->close(), answer);
        QCOMPARE(f.dialogs.questions.size(), 1);
        QVERIFY(f.dialogs.questions[0].startsWith("Stop encoding?"));
        QCOMPARE(f.form->isVisible(), !answer);
        if (!answer) {
            QTest::qWait(200);
            QVERIFY(f.RecordedSignals().isEmpty());
            QCOMPARE(f.EncodeButton()->text(), StopCaption);
            return;
        }
        // Stopped as Stop does; no file after it ran, and no message came up over a closed window.
        const QList<StandinRun> runs = f.Runs();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(f.RecordedSignals(), QStringList{QStringLiteral("%1 15").arg(runs[0].pid)});
        QTest::qWait(200);
        QCOMPARE(f.Runs().size(), 1);
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    // The file ends by itself while the user still looks at the question: the question goes,
    // and the closing message follows on its own.
    void aBatchEndingUnderTheQuestionClosesIt_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("Stop button") << "button";
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("closing the window") << "close";
    }

    void aBatchEndingUnderTheQuestionClosesIt()
    {
        QFETCH(QString, trigger);
        f.Script("pause 700\noutput AC3\n");
        f.AddEntries({"a.wav"});
        f.dialogs.realQuestions = true;
        bool askedWhenItEnded = false;
        f.dialogs.onMessage = [&](const FakeDialogs::Shown&) { askedWhenItEnded = OpenQuestion() != nullptr; };
        // Should the question outlive the batch, Yes after a while, so that the test ends.
        QTimer lateAnswer;
        lateAnswer.setSingleShot(true);
        connect(&lateAnswer, &QTimer::timeout, [] {
            if (QMessageBox* box = OpenQuestion())
                box->button(QMessageBox::Yes)->click();
        });
        f.Encode();
        QTRY_COMPARE(f.Runs().size(), 1);
        lateAnswer.start(3000);
        if (trigger == "close")
            QVERIFY(!f.form->close()); // the question goes as if answered No
        else
            stopWith(trigger); // returns once the question has gone
        QCOMPARE(f.dialogs.questions.size(), 1);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY2(!askedWhenItEnded, "the closing message came up over the question");
        QCOMPARE(f.dialogs.messages[0].text, QStringLiteral("Encoding finished successfully !"));
        QCOMPARE(OpenQuestion(), nullptr);
        QVERIFY(f.form->isVisible());
        QCOMPARE(f.EncodeButton()->text(), EncodeCaption);
        QVERIFY(lateAnswer.isActive());
    }

    void closingOutsideABatchAsksNothing()
    {
        f.AddEntries({"a.wav"});
        QVERIFY(f.form->close());
        QVERIFY(f.dialogs.questions.isEmpty());
    }

    void escapeOutsideABatchAsksNothing()
    {
        f.AddEntries({"a.wav"});
        QTest::keyClick(f.form.get(), Qt::Key_Escape);
        QVERIFY(f.dialogs.questions.isEmpty());
        QCOMPARE(f.EncodeButton()->text(), EncodeCaption);
    }

    void everyFileShowsHowItEnded()
    {
        f.Script("[warn.wav]\nprint warning: clipping in channel 2\\n\noutput AC3\n"
                 "[fail.wav]\neprint error: not a WAV file\\n\nexit 2\n"
                 "[crash.wav]\ncrash SEGV\n"
                 "[stop.wav]\nrecord TERM\nprint progress: 10%\\n\nhang\n"
                 "[*]\noutput AC3\n");
        f.AddEntries({"ok.wav", "warn.wav", "fail.wav", "crash.wav", "stop.wav", "later.wav"});
        // No entry has a state before its first batch.
        QCOMPARE(f.States(), QStringList(6, QString()));
        f.dialogs.confirmAnswers = {true};
        f.Encode();
        QTRY_COMPARE_WITH_TIMEOUT(f.form->windowTitle(), QString::fromUtf8("ZarvoGUI 1.4 — 5/6 · 10%"), 10000);
        f.list->addItem(f.Input("added.wav")); // joins the batch, waiting
        QCOMPARE(f.States().last(), QStringLiteral("Waiting"));
        f.Encode();
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 10000);
        QCOMPARE(f.States(), (QStringList{"Done", "Done with warnings", "Failed", "Failed", "Stopped", "Stopped",
                                          "Stopped"}));
        QCOMPARE(f.dialogs.messages[0].text, QStringLiteral("Encoding stopped: 2 done, 3 stopped, 2 failed."));
        for (int i = 0; i < f.list->count(); ++i) {
            QVERIFY(!f.list->item(i)->icon().isNull());
            QVERIFY(f.list->item(i)->text().startsWith(f.tmp.path() + "/in/")); // the text stays the path
        }

        // A new batch starts every entry afresh.
        f.Script("pause 300\noutput AC3\n");
        f.dialogs.messages.clear();
        f.Encode();
        QTRY_COMPARE(f.States().mid(1), QStringList(6, QStringLiteral("Waiting")));
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 20000);
        QCOMPARE(f.States(), QStringList(7, QStringLiteral("Done")));
    }

    void warningsAndTheirDetails()
    {
        QByteArray many;
        for (int i = 1; i <= 250; ++i)
            many += "print line " + QByteArray::number(i) + "\\n\n";
        f.Script("[a.wav]\nprint reading a.wav\\n\nprint progress: 50%\\r\n"
                 "print warning: clipping in channel 2\\n\nprint progress: 100%\\r\\n\n"
                 "print warning: dialogue level guessed\\n\noutput AC3\n"
                 "[many.wav]\n" + many + "print warning: last one\\n\noutput AC3\n"
                 "[*]\nprint all fine\\n\noutput AC3\n");
        f.AddEntries({"a.wav", "clean.wav", "many.wav"});
        f.Encode();
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 10000);
        const FakeDialogs::Shown& shown = f.dialogs.messages[0];
        const QString in = f.tmp.path() + "/in/";
        QCOMPARE(shown.icon, QMessageBox::Warning);
        QCOMPARE(shown.text, "Encoding finished with warnings\n"
                             "\n" + in + "a.wav:\n    warning: clipping in channel 2\n    warning: dialogue level guessed"
                             "\n" + in + "many.wav:\n    warning: last one");
        QCOMPARE(f.States(), (QStringList{"Done with warnings", "Done", "Done with warnings"}));

        // Details: every file's output, progress reports left out, the last 200 lines of each.
        const QString& details = shown.details;
        QVERIFY2(details.startsWith("== " + in + "a.wav (Done with warnings)\nreading a.wav\n"
                                    "warning: clipping in channel 2\nwarning: dialogue level guessed\n"
                                    "\n== " + in + "clean.wav (Done)\nall fine\n"),
                 qPrintable(details));
        QVERIFY(!details.contains("progress:"));
        QVERIFY2(details.contains("== " + in + "many.wav (Done with warnings)\n[51 earlier lines left out]\nline 52\n"),
                 qPrintable(details.right(400)));
        QVERIFY(details.endsWith("line 250\nwarning: last one\n"));
    }

    void cleanBatchKeepsThePlainMessage()
    {
        f.Script("print progress: 100%\\r\\nencoded\\n\noutput AC3\n");
        QFile taken(f.outDir + "b.ac3");
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        f.AddEntries({"a.wav", "b.wav"});
        f.Encode();
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 10000);
        const FakeDialogs::Shown& shown = f.dialogs.messages[0];
        QCOMPARE(shown.text, QStringLiteral("Encoding finished successfully !"));
        QCOMPARE(shown.icon, QMessageBox::NoIcon);
        QCOMPARE(shown.details, QString());
        // Below it: what was written where, a file under a numbered name, the way to the folder.
        QCOMPARE(shown.informative,
                 "2 files written to " + f.outDir + "\nb.ac3 was already there: written as b - 2.ac3");
        QCOMPARE(shown.folder, f.outDir);
        QCOMPARE(f.form->windowTitle(), Caption);
    }

    // However a batch ends, its message says what was written where, numbered names too; only a
    // clean batch offers the way to the folder.
    void everyClosingMessageSaysWhatWasWritten_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("summary");
        QTest::newRow("with warnings")
            << QByteArray("[film.wav]\nprint warning: two audio streams\\n\noutput AC3\n[*]\noutput AC3\n")
            << "Encoding finished with warnings" << "2 files written to @\nfilm.ac3 was already there: written as film - 1.ac3";
        QTest::newRow("with a failure") << QByteArray("[bad.wav]\nexit 2\n[*]\noutput AC3\n")
                                        << "Encoding finished with errors"
                                        << "1 file written to @\nfilm.ac3 was already there: written as film - 1.ac3";
        QTest::newRow("nothing written") << QByteArray("exit 3\n") << "Encoding finished with errors"
                                         << "No file was written.";
    }

    void everyClosingMessageSaysWhatWasWritten()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, headline);
        QFETCH(QString, summary);
        f.Script(script);
        QFile taken(f.outDir + "film.ac3");
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        f.AddEntries({"film.wav", "bad.wav"});
        f.Encode();
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 10000);
        const FakeDialogs::Shown& shown = f.dialogs.messages[0];
        QVERIFY2(shown.text.startsWith(headline), qPrintable(shown.text));
        QCOMPARE(shown.informative, QString(summary).replace("@", f.outDir));
        QCOMPARE(shown.folder, QString());
        QVERIFY(!shown.details.isEmpty());
    }

    void aStoppedBatchSaysWhatWasWritten()
    {
        f.Script("[b.wav]\nrecord TERM\nprint progress: 10%\\n\nhang\n[*]\noutput AC3\n");
        f.AddEntries({"a.wav", "b.wav"});
        f.dialogs.confirmAnswers = {true};
        f.Encode();
        QTRY_COMPARE_WITH_TIMEOUT(f.form->windowTitle(), QString::fromUtf8("ZarvoGUI 1.4 — 2/2 · 10%"), 10000);
        f.Encode();
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 10000);
        QCOMPARE(f.dialogs.messages[0].text, QStringLiteral("Encoding stopped: 1 done, 1 stopped, 0 failed."));
        QCOMPARE(f.dialogs.messages[0].informative, "1 file written to " + f.outDir);
    }
};

QTEST_MAIN(TestBatchControl)
#include "tst_batchcontrol.moc"
