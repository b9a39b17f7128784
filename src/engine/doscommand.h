#pragma once
#include "engine/linecutter.h"
#include "engine/outputtype.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

// How one run of the runner ended.
struct TRunResult
{
    enum Kind {
        Exited,        // the child ended by itself; exitCode holds its code
        Crashed,       // a signal ended the child; signal holds its number
        FailedToStart, // the child could not be started (StartFailed follows)
        Stopped        // Stop() forgot the run before its end was reported
    };
    Kind kind = Exited;
    int exitCode = 0;
    int signal = 0;
    quint64 run = 0; // the id of the run that ended, as RunId() gave it during the run
};

// Runs one console child at a time and reports its merged standard output and error as lines.
//
// The child is started from the program and argument list (never through a shell), in the
// program's environment and current folder; its standard input is a pipe that is closed at once.
//
// Events, all on the thread that owns the runner:
// - NewLine for every line the child writes, and for the unfinished start of a line after every
//   read (see TLineCutter), in the order written;
// - Terminated exactly once for every run that Execute started, after that run's last NewLine;
// - StartFailed after Terminated of a run whose child could not be started, once the Terminated
//   handler has returned: the command line followed by " doesn't exist.".
// Handlers never overlap: an event that becomes due while a handler runs (also while it shows a
// modal box) waits until that handler has returned.
//
// Handlers may call Execute and Stop. A handler tells a forgotten run from the current one by
// the result: a run that Stop forgot before its end was reported always ends with kind Stopped
// (and result.run differs from RunId()); every other Terminated belongs to the run that RunId()
// still names while the handler runs. Neither Execute nor Stop raises an event from inside
// itself: a stopped run delivers its unfinished line and its Terminated later, from the event
// loop or right after the handler that called Stop has returned, and before any event of a
// later run. Output read while a handler waits in a nested event loop is kept until it returns.
//
// Do not delete the runner from inside one of its handlers (deleteLater is fine). Destroying it
// while a child runs does what Shutdown does; no child outlives the runner.
class TDosCommand : public QObject
{
    Q_OBJECT

public:
    explicit TDosCommand(QObject* parent = nullptr);
    ~TDosCommand() override;

    // The 8-bit text of the command, used for the StartFailed message only.
    void setCommandLine(const QByteArray& commandLine);
    QByteArray CommandLine() const;
    // What really runs; a run takes its own copy when Execute starts it.
    void setProgram(const QString& program);
    void setArguments(const QStringList& arguments);

    // Does nothing when both the command line and the program are empty. Otherwise stops the
    // current run as Stop does, starts a new one and returns at once.
    void Execute();
    // Forgets the current run and kills its child; its Terminated (kind Stopped) follows later.
    // A run whose Terminated is being raised right now is only forgotten.
    void Stop();
    // Asks the current run's child to end (SIGTERM) and kills it if it still runs after
    // graceMs. The run stays current: its output and its Terminated (with however the child
    // ended) follow as usual, once the child is gone. False when no child was running.
    bool Terminate(int graceMs);
    // Forgets the current run and raises no further event; asks every child still running to
    // end (SIGTERM), so that it can clean up after itself, and kills the ones that have not
    // ended after ShutdownGraceMs. Returns when all have ended.
    void Shutdown();
    static constexpr int ShutdownGraceMs = 2000;
    // True from Execute until the run's Terminated handler has returned, unless Stop was called.
    bool IsRunning() const;
    // The id of the current run (they count up from 1); 0 when there is none.
    quint64 RunId() const;

signals:
    void NewLine(const QByteArray& line, TOutputType type);
    void Terminated(const TRunResult& result);
    void StartFailed(const QString& message);

private:
    struct Run;
    struct Event;

    void OnReadyRead(const std::shared_ptr<Run>& run);
    void OnFinished(const std::shared_ptr<Run>& run, int exitCode, QProcess::ExitStatus status);
    void OnFailedToStart(const std::shared_ptr<Run>& run);
    void Post(Event event);
    void DrainSoon();
    void Drain();
    void Deliver(Event& event);
    void Report(const std::shared_ptr<Run>& run, const TRunResult& result);
    bool EmitLine(const std::shared_ptr<Run>& run, const QByteArray& line, TOutputType type);
    void ReleaseProcess(Run& run, bool kill);

    QByteArray commandLine_;
    QString program_;
    QStringList arguments_;
    std::shared_ptr<Run> current_;
    quint64 lastRunId_ = 0;
    std::deque<Event> events_;
    bool draining_ = false;
    bool drainPosted_ = false;
};
