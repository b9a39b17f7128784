#include "engine/doscommand.h"
#include "util/nativenames.h"
#include "standin/standin.h"
#include "standin/standinlog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace {

// An entire line gets "=", any other output type "+": the beginning "progress: 4" is recorded as
// "+progress: 4".
QByteArray Show(const QByteArray& line, TOutputType type)
{
    return (type == TOutputType::otEntireLine ? "=" : "+") + line;
}

// Endings start with "T", which lets the checks in lines() tell them from output. Only Exited and
// Crashed carry a number: exit code 3 gives "T exited 3", signal 11 gives "T crashed 11".
QByteArray Show(const TRunResult& r)
{
    switch (r.kind) {
    case TRunResult::Exited: return "T exited " + QByteArray::number(r.exitCode);
    case TRunResult::Crashed: return "T crashed " + QByteArray::number(r.signal);
    case TRunResult::FailedToStart: return "T failed";
    case TRunResult::Stopped: return "T stopped";
    }
    // Reached only by a kind outside the four cases; the function still has to return something
    // then.
    return "T ?";
}

// Everything a runner says, in order, with a check that no handler runs inside another.
struct Recorder
{
    // The lambdas hold this, so the recorder must stay at one address while the runner can raise
    // signals. Each event is appended before the test's own hook is called, so whatever a hook
    // appends stands after the event that caused it.
    explicit Recorder(TDosCommand& runner)
    {
        QObject::connect(&runner, &TDosCommand::NewLine, [this](const QByteArray& line, TOutputType type) {
            Enter();
            events.append(Show(line, type));
            if (onLine)
                onLine(line);
            Leave();
        });
        QObject::connect(&runner, &TDosCommand::Terminated, [this](const TRunResult& result) {
            Enter();
            events.append(Show(result));
            results.append(result);
            if (onTerminated)
                onTerminated(result);
            Leave();
        });
        QObject::connect(&runner, &TDosCommand::StartFailed, [this](const QString& message) {
            Enter();
            events.append("S " + message.toUtf8());
            Leave();
        });
    }
    // The check uses the depth before the increment: an outer handler sees 0, a handler called
    // inside it sees 1 and sets overlapped. The flag is never cleared, so one overlap anywhere in
    // the test is enough to fail it.
    void Enter() { overlapped |= depth++ > 0; }
    void Leave() { --depth; }

    // The entire lines only: what a run printed, whatever the reads were.
    QList<QByteArray> EntireLines() const
    {
        QList<QByteArray> out;
        for (const QByteArray& e : events)
            if (e.startsWith('='))
                out.append(e.mid(1));
        return out;
    }

    QList<QByteArray> events;
    QList<TRunResult> results;
    // Both hooks are empty unless a test sets them. They run between Enter and Leave, so a signal
    // raised while a hook is still working counts as an overlap.
    std::function<void(const QByteArray&)> onLine;
    std::function<void(const TRunResult&)> onTerminated;
    int depth = 0;
    bool overlapped = false;
};

// Signal 0 delivers nothing and only asks whether the process exists. The errno check matters
// because kill also fails with EPERM for a process that is there but belongs to someone else. A
// child that has ended but has not been waited for still exists, so a true result also means it
// was reaped.
bool ProcessGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

class TestDosCommand : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void lines_data();
    void lines();
    void beginningArrivesBeforeTheBreak();
    void manyProgressLines();
    void hugeLineWithoutBreak();
    void howTheRunEnded_data();
    void howTheRunEnded();
    void failedStart();
    void nextRunWaitsForTheFailureHandler();
    void emptyCommandDoesNothing();
    void stopDuringRun();
    void stopFromInsideNewLine();
    void executeFromInsideTerminated();
    void executeWhileRunning();
    void argumentsArriveByteForByte();
    void namesThatAreNotUtf8ArriveByteForByte();
    void destructionEndsTheChild_data();
    void destructionEndsTheChild();

private:
    void Script(const QByteArray& text);
    void Prepare(TDosCommand& runner, const QStringList& args = {"in.wav", "out.ac3"});
    QList<StandinRun> Log() const { return ReadStandinLog(dir_->filePath("log")); }

    std::unique_ptr<QTemporaryDir> dir_;
};

// Qt Test calls this before each test function and each data row. Assigning the new folder deletes
// the previous one, so no script or log entry carries over and a count of runs in the log starts
// from zero.
void TestDosCommand::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY2(QFile::exists(StandinProgram()), "the stand-in encoder is not built");
    // The two variables name the files that Script writes and Log reads. They are set in this
    // process because a child inherits its parent's environment.
    qputenv("ZARVO_STANDIN_LOG", QFile::encodeName(dir_->filePath("log")));
    qputenv("ZARVO_STANDIN_SCRIPT", QFile::encodeName(dir_->filePath("script")));
}

// Call it before Execute. The file is closed when this function returns, so the whole text is on
// disk before a child can read it; a second call replaces the text, since WriteOnly truncates.
void TestDosCommand::Script(const QByteArray& text)
{
    QFile file(dir_->filePath("script"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The command line and the real arguments are set apart. The joined text has no quoting, so an
// argument with a blank looks like two in it; the child's arguments come from the list. The text
// is what a failure message quotes, as failedStart shows.
void TestDosCommand::Prepare(TDosCommand& runner, const QStringList& args)
{
    runner.setCommandLine("\"zarvo.exe\" " + args.join(' ').toLocal8Bit());
    runner.setProgram(StandinProgram());
    runner.setArguments(args);
}

// Two kinds of breaks appear in the scripts: "\n" in the C++ literal ends a script line, while
// "\\n" reaches the file as a backslash and a letter and stands for a break in the child's output.
// The column rest holds output that is left without a break when the run ends.
void TestDosCommand::lines_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QList<QByteArray>>("entire");
    QTest::addColumn<QByteArray>("rest");

    using L = QList<QByteArray>;
    QTest::newRow("CR only progress")
        << QByteArray("print progress: 1%\\rprogress: 2%\\r\n") << L{"progress: 1%", "progress: 2%"} << QByteArray();
    // CR and LF are written 100 ms apart, so they can reach the runner in separate reads. The list
    // has no empty line between a and b: an LF that follows a CR belongs to the same break even
    // then.
    QTest::newRow("CR LF split across writes")
        << QByteArray("print a\\r\npause 100\nprint \\nb\\r\\n\n") << L{"a", "b"} << QByteArray();
    QTest::newRow("NUL bytes dropped") << QByteArray("print a\\0b\\n\\0\n") << L{"ab"} << QByteArray();
    // With one pipe for each stream it would be open which is read first. The fixed order out1,
    // err, out2 holds only if both arrive through one channel.
    QTest::newRow("standard error merged in order")
        << QByteArray("print out1\\n\neprint err\\n\nprint out2\\n\n") << L{"out1", "err", "out2"} << QByteArray();
    QTest::newRow("no final newline") << QByteArray("print a\\n\npause 50\nprint rest\n") << L{"a"} << QByteArray("rest");
    QTest::newRow("empty lines kept") << QByteArray("print \\n\\nx\\n\n") << L{"", "", "x"} << QByteArray();
    QTest::newRow("no output at all") << QByteArray("exit 0\n") << L{} << QByteArray();
    QTest::newRow("standard input is closed")
        << QByteArray("stdin\nprint done\\n\n") << L{"done"} << QByteArray();
}

void TestDosCommand::lines()
{
    QFETCH(QByteArray, script);
    QFETCH(QList<QByteArray>, entire);
    QFETCH(QByteArray, rest);
    Script(script);

    TDosCommand runner;
    Recorder rec(runner);
    Prepare(runner);
    runner.Execute();
    // The run counts as running at once, but its signals are due from the event loop, which has
    // not turned since Execute was called.
    QVERIFY(runner.IsRunning());
    QVERIFY2(rec.events.isEmpty(), "Execute raised an event before returning");
    QTRY_COMPARE_WITH_TIMEOUT(rec.results.size(), 1, 10000);
    QTest::qWait(50); // a second Terminated would show up here

    QCOMPARE(rec.results.size(), 1);
    QCOMPARE(rec.events.last(), QByteArray("T exited 0"));
    QCOMPARE(rec.EntireLines(), entire);
    QVERIFY(!runner.IsRunning());
    QVERIFY(!rec.overlapped);
    // Every beginning is the start of the line that follows it, or the final rest.
    for (qsizetype i = 0; i + 1 < rec.events.size(); ++i) {
        const QByteArray& e = rec.events[i];
        if (!e.startsWith('+'))
            continue;
        const QByteArray& next = rec.events[i + 1];
        // The text is compared without its mark. In the row with the rest, "+rest" comes twice:
        // the first is followed by "+rest" and passes the first condition, the second is followed
        // by "T exited 0" and passes only through the second condition.
        QVERIFY2(next.mid(1).startsWith(e.mid(1)) || (next.startsWith('T') && e.mid(1) == rest),
                 "beginning " + e + " followed by " + next);
    }
    // The loop alone would accept a run that lost its unfinished text, so the event just before
    // the ending is checked too.
    if (!rest.isEmpty())
        QCOMPARE(rec.events[rec.events.size() - 2], "+" + rest);
}

// The start of a line is passed on while the child still writes the rest of it.
void TestDosCommand::beginningArrivesBeforeTheBreak()
{
    // The pause of 3000 ms is longer than the wait of 2500 ms below, so the beginning has to
    // arrive while the child is still silent. Both writes then join into one line: "progress: 4"
    // and "5%" give "progress: 45%".
    Script("print progress: 4\npause 3000\nprint 5%\\n\n");
    TDosCommand runner;
    Recorder rec(runner);
    Prepare(runner);
    runner.Execute();
    QTRY_VERIFY_WITH_TIMEOUT(rec.events.contains("+progress: 4"), 2500);
    QVERIFY(rec.results.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(rec.results.size(), 1, 10000);
    QCOMPARE(rec.EntireLines(), QList<QByteArray>{"progress: 45%"});
}

void TestDosCommand::manyProgressLines()
{
    const int count = 200000;
    Script("progress " + QByteArray::number(count) + " \\r\n");
    TDosCommand runner;
    int entire = 0;
    QByteArray last;
    bool done = false;
    // A counter and the last line replace the Recorder here, so 200000 lines need not be stored.
    // Beginnings are skipped because their number depends on how the output falls into reads.
    connect(&runner, &TDosCommand::NewLine, [&](const QByteArray& line, TOutputType type) {
        if (type == TOutputType::otEntireLine) {
            ++entire;
            last = line;
        }
    });
    connect(&runner, &TDosCommand::Terminated, [&] { done = true; });
    Prepare(runner);
    runner.Execute();
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QCOMPARE(entire, count);
    QCOMPARE(last, QByteArray("progress: 100%"));
}

void TestDosCommand::hugeLineWithoutBreak()
{
    Script("fill 5M\nprint \\n\n");
    TDosCommand runner;
    qsizetype entireBytes = 0;
    qsizetype longest = 0;
    bool done = false;
    // Beginnings count for the longest piece but not for the sum, since their bytes are delivered
    // again in a later piece. The sum must be 5 * 1024 * 1024 = 5242880 bytes, so nothing is lost
    // or doubled where the line is cut at the cap.
    connect(&runner, &TDosCommand::NewLine, [&](const QByteArray& line, TOutputType type) {
        longest = std::max(longest, line.size());
        if (type == TOutputType::otEntireLine)
            entireBytes += line.size();
    });
    connect(&runner, &TDosCommand::Terminated, [&] { done = true; });
    Prepare(runner);
    runner.Execute();
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QCOMPARE(entireBytes, 5 * 1024 * 1024);
    QCOMPARE(longest, TLineCutter::kMaxLine);
}

// Exit codes and signals must stay apart, or exit code 9 would look like a kill. 255 is the
// highest code a parent can see, since only the low eight bits are passed on; 11, 6 and 9 are the
// Linux numbers of the three signals.
void TestDosCommand::howTheRunEnded_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("end");

    QTest::newRow("exit code 0") << QByteArray("exit 0\n") << QByteArray("T exited 0");
    QTest::newRow("exit code 3") << QByteArray("print oops\\n\nexit 3\n") << QByteArray("T exited 3");
    QTest::newRow("exit code 255") << QByteArray("exit 255\n") << QByteArray("T exited 255");
    QTest::newRow("crash by SIGSEGV") << QByteArray("crash SEGV\n") << QByteArray("T crashed 11");
    QTest::newRow("crash by SIGABRT") << QByteArray("crash ABRT\n") << QByteArray("T crashed 6");
    QTest::newRow("killed by SIGKILL") << QByteArray("crash KILL\n") << QByteArray("T crashed 9");
}

void TestDosCommand::howTheRunEnded()
{
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, end);
    Script(script);
    TDosCommand runner;
    Recorder rec(runner);
    Prepare(runner);
    runner.Execute();
    // Read while the run is still current: stopDuringRun shows that RunId gives 0 once a run is
    // stopped, while the result keeps the id.
    const quint64 id = runner.RunId();
    QTRY_COMPARE_WITH_TIMEOUT(rec.results.size(), 1, 10000);
    QCOMPARE(rec.events.last(), end);
    QCOMPARE(rec.results[0].run, id);
}

// Terminated first; the message only after its handler has returned.
void TestDosCommand::failedStart()
{
    TDosCommand runner;
    Recorder rec(runner);
    bool runningInHandler = false;
    rec.onTerminated = [&](const TRunResult&) {
        runningInHandler = runner.IsRunning();
        rec.events.append("T handler returns");
    };
    // The message quotes this text and not the program and arguments set below, which lack the
    // file name. The bytes \xd0\xb9 are one letter in UTF-8 and must survive the way through the
    // QString of StartFailed.
    runner.setCommandLine("\"/no/such/folder/zarvo.exe\" -b 448 \"\xd0\xb9.wav\"");
    runner.setProgram("/no/such/folder/zarvo.exe");
    runner.setArguments({"-b", "448"});
    runner.Execute();
    QVERIFY2(rec.events.isEmpty(), "Execute raised an event before returning");
    // A start that is bound to fail still counts as running until its ending has been handled:
    // true here and inside the handler, false afterwards.
    QVERIFY(runner.IsRunning());
    QTRY_COMPARE_WITH_TIMEOUT(rec.events.size(), 3, 5000);
    QTest::qWait(50);
    QCOMPARE(rec.events, (QList<QByteArray>{"T failed", "T handler returns",
                                            "S \"/no/such/folder/zarvo.exe\" -b 448 \"\xd0\xb9.wav\" doesn't exist."}));
    QVERIFY(runningInHandler);
    QVERIFY(!runner.IsRunning());
}

// The window shows the failure in a modal box while the next file already runs: that run's
// events wait until the box is closed, so handlers never overlap.
void TestDosCommand::nextRunWaitsForTheFailureHandler()
{
    Script("print next\\n\nexit 0\n");
    TDosCommand runner;
    Recorder rec(runner);
    bool started = false;
    rec.onTerminated = [&](const TRunResult&) {
        // exchange returns the old value: false at the first ending, which starts the next run,
        // and true at the second, which ends the chain.
        if (std::exchange(started, true))
            return;
        Prepare(runner);
        runner.Execute();
    };
    // Connected after the Recorder, so its "S" entry comes first. The Recorder's handler has
    // already left when the wait begins, so overlapped would not notice an early event; the place
    // of "box closed" before "=next" is what proves the waiting.
    connect(&runner, &TDosCommand::StartFailed, [&] {
        QTest::qWait(700); // a modal box runs the event loop like this
        rec.events.append("box closed");
    });
    runner.setCommandLine("missing");
    runner.setProgram(dir_->filePath("missing"));
    runner.Execute();
    QTRY_COMPARE_WITH_TIMEOUT(rec.results.size(), 2, 10000);
    QCOMPARE(rec.events, (QList<QByteArray>{"T failed", "S missing doesn't exist.", "box closed", "=next",
                                            "T exited 0"}));
    QVERIFY(!rec.overlapped);
}

// With no command set, Execute must not start anything: no running state, no event within the next
// 100 ms and no entry in the log.
void TestDosCommand::emptyCommandDoesNothing()
{
    TDosCommand runner;
    Recorder rec(runner);
    runner.Execute();
    QVERIFY(!runner.IsRunning());
    QTest::qWait(100);
    QVERIFY(rec.events.isEmpty());
    QVERIFY(Log().isEmpty());
}

void TestDosCommand::stopDuringRun()
{
    Script("print a\\nhalf\nhang\n");
    TDosCommand runner;
    Recorder rec(runner);
    Prepare(runner);
    runner.Execute();
    const quint64 id = runner.RunId();
    // Waiting for the unfinished line makes sure that the child is up and its output has been read
    // before Stop is called.
    QTRY_VERIFY_WITH_TIMEOUT(rec.events.contains("+half"), 10000);
    const qsizetype before = rec.events.size();
    runner.Stop();
    QVERIFY(!runner.IsRunning());
    QCOMPARE(runner.RunId(), quint64(0));
    QCOMPARE(rec.events.size(), before); // nothing from inside Stop
    QTRY_COMPARE_WITH_TIMEOUT(rec.results.size(), 1, 5000);
    // The unfinished line is delivered once more, then the ending; both come from the event loop
    // after Stop has returned.
    QCOMPARE(rec.events.mid(before), (QList<QByteArray>{"+half", "T stopped"}));
    QCOMPARE(rec.results[0].run, id);
    const QList<StandinRun> runs = Log();
    QCOMPARE(runs.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(ProcessGone(runs[0].pid), 5000);
    runner.Stop(); // stopping nothing is harmless
    QTest::qWait(50);
    QCOMPARE(rec.results.size(), 1);
}

// The rest of that read is dropped; the run ends as stopped right after the handler.
void TestDosCommand::stopFromInsideNewLine()
{
    Script("print 1\\n2\\n3\\n\nhang\n");
    TDosCommand runner;
    Recorder rec(runner);
    // Stop is called here while NewLine is still being raised. The entry "stop returned" sits
    // between "=1" and "T stopped", so the ending is not raised from inside Stop, and 2 and 3 from
    // the same print never appear.
    rec.onLine = [&](const QByteArray& line) {
        if (line == "1") {
            runner.Stop();
            rec.events.append("stop returned");
        }
    };
    Prepare(runner);
    runner.Execute();
    QTRY_COMPARE_WITH_TIMEOUT(rec.results.size(), 1, 10000);
    QTest::qWait(100);
    QCOMPARE(rec.events, (QList<QByteArray>{"=1", "stop returned", "T stopped"}));
    QVERIFY(!rec.overlapped);
    const QList<StandinRun> runs = Log();
    QCOMPARE(runs.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(ProcessGone(runs[0].pid), 5000);
}

// The queue's way: each run's Terminated handler starts the next run.
void TestDosCommand::executeFromInsideTerminated()
{
    // Each section serves the input of the same base name: one.wav runs [one]. The last script
    // leaves "three" without a break, so it is delivered when read and again at the end of the
    // run.
    Script("[one]\nprint line one\\n\nexit 1\n[two]\nprint line two\\n\n[three]\nprint line\\nthree\n");
    TDosCommand runner;
    Recorder rec(runner);
    const QStringList inputs = {"one.wav", "two.wav", "three.wav"};
    int next = 0;
    const auto startNext = [&] {
        if (next < inputs.size()) {
            // next moves on before Execute, so the ending of this run already finds the following
            // input. After the third run next is 3, equal to the size, and the chain stops.
            Prepare(runner, {inputs[next++], "out.ac3"});
            runner.Execute();
        }
    };
    rec.onTerminated = [&](const TRunResult& result) {
        QCOMPARE(result.run, runner.RunId()); // the current run, not a forgotten one
        startNext();
    };
    startNext();
    QTRY_COMPARE_WITH_TIMEOUT(rec.results.size(), 3, 15000);
    QTest::qWait(50);
    QCOMPARE(rec.events, (QList<QByteArray>{"=line one", "T exited 1", "=line two", "T exited 0", "=line",
                                            "+three", "+three", "T exited 0"}));
    QCOMPARE(rec.results[0].run + 1, rec.results[1].run);
    QCOMPARE(rec.results[1].run + 1, rec.results[2].run);
    QVERIFY(!rec.overlapped);
    QVERIFY(!runner.IsRunning());
    QCOMPARE(Log().size(), 3);
}

// The stopped run ends before the new run says anything.
void TestDosCommand::executeWhileRunning()
{
    Script("[first]\nprint a\\n\nhang\n[second]\nprint b\\n\nexit 0\n");
    TDosCommand runner;
    Recorder rec(runner);
    Prepare(runner, {"first.wav", "out.ac3"});
    runner.Execute();
    const quint64 first = runner.RunId();
    QTRY_VERIFY_WITH_TIMEOUT(rec.events.contains("=a"), 10000);
    Prepare(runner, {"second.wav", "out.ac3"});
    // Execute on a busy runner stops the current run and starts another. RunId gives the new run
    // at once, yet the stopped one still reports its ending under its own id, and does so first.
    runner.Execute();
    const quint64 second = runner.RunId();
    QVERIFY(runner.IsRunning());
    QVERIFY(second > first);
    QTRY_COMPARE_WITH_TIMEOUT(rec.results.size(), 2, 10000);
    QCOMPARE(rec.events, (QList<QByteArray>{"=a", "T stopped", "=b", "T exited 0"}));
    QCOMPARE(rec.results[0].run, first);
    QCOMPARE(rec.results[1].run, second);
    const QList<StandinRun> runs = Log();
    QCOMPARE(runs.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(ProcessGone(runs[0].pid), 5000);
}

void TestDosCommand::argumentsArriveByteForByte()
{
    Script("exit 0\n");
    // A shell, or splitting one joined line, would change many of these: "$HOME" and "*.wav" would
    // be expanded, "a;b" cut in two and the empty argument lost. The comparison of sizes and bytes
    // below therefore needs the list to reach the child as it is.
    const QStringList args = {"with space", "quote\"d", "'single'", "$HOME", "`date`", "a;b", "a|b&c",
                              "-leading", "new\nline", "", "back\\slash", "*.wav",
                              QString::fromUtf8("Кириллица.wav"), "/out/folder/x.ac3"};
    TDosCommand runner;
    Recorder rec(runner);
    Prepare(runner, args);
    runner.Execute();
    QTRY_COMPARE_WITH_TIMEOUT(rec.results.size(), 1, 10000);
    const QList<StandinRun> runs = Log();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs[0].args.size(), args.size());
    for (qsizetype i = 0; i < args.size(); ++i)
        QCOMPARE(runs[0].args[i], args[i].toLocal8Bit());
    QCOMPARE(runs[0].cwd, QFile::encodeName(QDir::currentPath())); // the program's own folder
}

// A file name keeps its bytes (see nativenames.h) all the way to the child's argument list.
void TestDosCommand::namesThatAreNotUtf8ArriveByteForByte()
{
    Script("exit 0\n");
    // \xFF never occurs in UTF-8, \xE9 before a blank is a broken sequence and the last \xD0 lacks
    // its second byte. The valid pair \xD0\xB9 between them checks that good and bad parts can mix
    // in one name.
    const QList<QByteArray> bytes = {"-b", "448", "/in/a\xFF.wav", QByteArray("/out/caf\xE9 \xD0\xB9\xD0.ac3")};
    QStringList args;
    for (const QByteArray& b : bytes)
        args << FileNameFromBytes(b);
    TDosCommand runner;
    Recorder rec(runner);
    Prepare(runner, args);
    runner.Execute();
    QTRY_COMPARE_WITH_TIMEOUT(rec.results.size(), 1, 10000);
    QCOMPARE(rec.results[0].kind, TRunResult::Exited);
    const QList<StandinRun> runs = Log();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs[0].args, bytes);

    // A program that is not there still fails to start the usual way.
    runner.setProgram(FileNameFromBytes("/no/such/\xFF/zarvo.exe"));
    runner.Execute();
    QTRY_COMPARE_WITH_TIMEOUT(rec.results.size(), 2, 10000);
    QCOMPARE(rec.results[1].kind, TRunResult::FailedToStart);
    // The count stays at one from the first run: a program that fails to start leaves no entry.
    QCOMPARE(Log().size(), 1);
}

void TestDosCommand::destructionEndsTheChild_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("ignoresTerm");

    QTest::newRow("hanging child") << QByteArray("print ready\\n\nhang\n") << false;
    // The signal is ignored before "ready" is printed, so once the test has seen that line,
    // SIGTERM can no longer end the child.
    QTest::newRow("child that ignores SIGTERM") << QByteArray("ignore TERM\nprint ready\\n\nhang\n") << true;
}

void TestDosCommand::destructionEndsTheChild()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, ignoresTerm);
    Script(script);
    auto runner = std::make_unique<TDosCommand>();
    QList<QByteArray> events;
    bool ready = false;
    connect(runner.get(), &TDosCommand::NewLine, [&](const QByteArray& line) { ready |= line == "ready"; });
    connect(runner.get(), &TDosCommand::Terminated, [&](const TRunResult& r) { events.append(Show(r)); });
    Prepare(*runner);
    runner->Execute();
    QTRY_VERIFY_WITH_TIMEOUT(ready, 10000);
    const QList<StandinRun> runs = Log();
    QCOMPARE(runs.size(), 1);

    QElapsedTimer clock;
    clock.start();
    // Held by pointer so that the destructor runs here, between the two clock readings. The
    // process check that follows does not wait, so the child must be gone and reaped by the time
    // the destructor returns.
    runner.reset();
    const qint64 took = clock.elapsed();
    QVERIFY2(ProcessGone(runs[0].pid), "the child outlived the runner");
    // A child that ignores SIGTERM has to be given the whole grace time before it is killed, less
    // 100 ms of slack for the timers; one that obeys must not make the destructor wait that long.
    if (ignoresTerm)
        QVERIFY2(took >= TDosCommand::ShutdownGraceMs - 100 && took < TDosCommand::ShutdownGraceMs + 4000,
                 qPrintable(QString("killed after %1 ms").arg(took)));
    else
        QVERIFY2(took < 900, qPrintable(QString("took %1 ms").arg(took)));
    QTest::qWait(50);
    // Destroying the runner is not reported as an ending, not even later from the event loop.
    QVERIFY(events.isEmpty());
}

// The runner needs an event loop but no display, which a QCoreApplication gives.
QTEST_GUILESS_MAIN(TestDosCommand)
#include "tst_doscommand.moc"
