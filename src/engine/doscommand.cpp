#include "engine/doscommand.h"

#include "util/nativenames.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <unistd.h>
#include <vector>

namespace {

// The program and its arguments as the bytes the child is to get, ready for execv.
class RawCommand
{
public:
    RawCommand(const QString& program, const QStringList& arguments)
    {
        m_bytes << FileNameToBytes(program);
        for (const QString& argument : arguments)
            m_bytes << FileNameToBytes(argument);
        for (QByteArray& bytes : m_bytes)
            m_pointers.push_back(bytes.data());
        m_pointers.push_back(nullptr);
    }

    // Runs in the child between fork and exec; returns only when execv fails, and then Qt's
    // own exec fails the same way and reports it.
    void Exec() const { ::execv(m_pointers[0], m_pointers.data()); }

private:
    QList<QByteArray> m_bytes;
    std::vector<char*> m_pointers;
};

bool NeedsRawBytes(const QString& program, const QStringList& arguments)
{
    return HasStrayBytes(program) ||
           std::any_of(arguments.begin(), arguments.end(), [](const QString& a) { return HasStrayBytes(a); });
}

} // namespace

struct TDosCommand::Run
{
    quint64 id = 0;
    QProcess* process = nullptr; // a child of the runner until the run lets it go
    TLineCutter cutter;
    QByteArray commandLine;
    QString program;
    bool stopped = false;  // Stop forgot the run before its end was reported
    bool reported = false; // its Terminated is being raised, or has been
};

struct TDosCommand::Event
{
    enum Kind { Chunk, End, StopEnd };
    Kind kind;
    std::shared_ptr<Run> run;
    QByteArray bytes;  // Chunk: what one read gave
    TRunResult result; // End: how the child ended
};

TDosCommand::TDosCommand(QObject* parent)
    : QObject(parent)
{
}

TDosCommand::~TDosCommand()
{
    Shutdown();
}

void TDosCommand::Shutdown()
{
    events_.clear();
    current_.reset();
    const QList<QProcess*> processes = findChildren<QProcess*>(Qt::FindDirectChildrenOnly);
    for (QProcess* p : processes) {
        p->disconnect(this);
        if (p->state() != QProcess::NotRunning)
            p->terminate();
    }
    // A child that ignores the polite request is killed after the grace.
    const QDeadlineTimer grace(ShutdownGraceMs);
    for (QProcess* p : processes) {
        if (p->state() != QProcess::NotRunning)
            p->waitForFinished(int(std::max<qint64>(1, grace.remainingTime())));
    }
    for (QProcess* p : processes) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(-1);
        }
        p->deleteLater();
    }
}

void TDosCommand::setCommandLine(const QByteArray& commandLine)
{
    commandLine_ = commandLine;
}

QByteArray TDosCommand::CommandLine() const
{
    return commandLine_;
}

void TDosCommand::setProgram(const QString& program)
{
    program_ = program;
}

void TDosCommand::setArguments(const QStringList& arguments)
{
    arguments_ = arguments;
}

bool TDosCommand::IsRunning() const
{
    return current_ != nullptr;
}

quint64 TDosCommand::RunId() const
{
    return current_ ? current_->id : 0;
}

void TDosCommand::Execute()
{
    if (commandLine_.isEmpty() && program_.isEmpty())
        return;
    Stop();

    auto run = std::make_shared<Run>();
    run->id = ++lastRunId_;
    run->commandLine = commandLine_;
    run->program = program_;
    auto* process = new QProcess(this);
    run->process = process;
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setProgram(program_);
    process->setArguments(arguments_);
    // Qt hands arguments to the child as UTF-8, which would change a file name that is not
    // valid UTF-8: such a run is started with the names' own bytes instead.
    if (NeedsRawBytes(program_, arguments_)) {
        auto raw = std::make_shared<const RawCommand>(program_, arguments_);
        process->setChildProcessModifier([raw] { raw->Exec(); });
    }
    connect(process, &QProcess::readyReadStandardOutput, this, [this, run] { OnReadyRead(run); });
    connect(process, &QProcess::finished, this,
            [this, run](int exitCode, QProcess::ExitStatus status) { OnFinished(run, exitCode, status); });
    connect(process, &QProcess::errorOccurred, this, [this, run](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            OnFailedToStart(run);
    });
    current_ = run;

    process->start();
    // Standard input is a pipe we never write to; closing it lets a child that reads it go on.
    if (process->state() != QProcess::NotRunning)
        process->closeWriteChannel();
}

void TDosCommand::Stop()
{
    const std::shared_ptr<Run> run = std::exchange(current_, nullptr);
    if (!run || run->reported)
        return;
    run->stopped = true;
    // What was read but not yet cut is dropped; the run's own end is replaced by the stopped one.
    std::erase_if(events_, [&](const Event& e) { return e.run == run; });
    ReleaseProcess(*run, true);
    Post({Event::StopEnd, run, {}, {}});
    DrainSoon();
}

bool TDosCommand::Terminate(int graceMs)
{
    QProcess* process = current_ ? current_->process : nullptr;
    if (!process || process->state() == QProcess::NotRunning)
        return false;
    process->terminate();
    // The timer goes with the process: a run already let go needs no kill from here.
    QTimer::singleShot(graceMs, process, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
    return true;
}

void TDosCommand::OnReadyRead(const std::shared_ptr<Run>& run)
{
    QByteArray bytes = run->process->readAllStandardOutput();
    if (bytes.isEmpty())
        return;
    Post({Event::Chunk, run, std::move(bytes), {}});
    DrainSoon();
}

void TDosCommand::OnFinished(const std::shared_ptr<Run>& run, int exitCode, QProcess::ExitStatus status)
{
    QByteArray rest = run->process->readAllStandardOutput();
    if (!rest.isEmpty())
        Post({Event::Chunk, run, std::move(rest), {}});
    TRunResult result;
    if (status == QProcess::NormalExit) {
        result.kind = TRunResult::Exited;
        result.exitCode = exitCode;
    } else {
        // On Unix QProcess gives the number of the signal that ended the child as its exit code.
        result.kind = TRunResult::Crashed;
        result.exitCode = -1;
        result.signal = exitCode;
    }
    Post({Event::End, run, {}, result});
    DrainSoon();
}

void TDosCommand::OnFailedToStart(const std::shared_ptr<Run>& run)
{
    TRunResult result;
    result.kind = TRunResult::FailedToStart;
    result.exitCode = -1;
    Post({Event::End, run, {}, result});
    DrainSoon();
}

void TDosCommand::Post(Event event)
{
    events_.push_back(std::move(event));
}

// Events are raised from a call of their own on the event loop, never from inside a QProcess
// signal or from inside Execute or Stop: a handler may then start, stop or let go of processes
// (and run a nested event loop) without pulling a QProcess out from under its own code.
void TDosCommand::DrainSoon()
{
    if (draining_ || drainPosted_)
        return; // the drain under way, or the one already posted, takes the new event too
    drainPosted_ = true;
    QMetaObject::invokeMethod(this, &TDosCommand::Drain, Qt::QueuedConnection);
}

void TDosCommand::Drain()
{
    drainPosted_ = false;
    // One event at a time: whatever becomes due inside a handler waits for it to return.
    if (draining_)
        return;
    draining_ = true;
    while (!events_.empty()) {
        Event event = std::move(events_.front());
        events_.pop_front();
        Deliver(event);
    }
    draining_ = false;
}

bool TDosCommand::EmitLine(const std::shared_ptr<Run>& run, const QByteArray& line, TOutputType type)
{
    emit NewLine(line, type);
    return !run->stopped;
}

void TDosCommand::Deliver(Event& event)
{
    const std::shared_ptr<Run>& run = event.run;
    const auto sink = [&](const QByteArray& line, TOutputType type) { return EmitLine(run, line, type); };
    switch (event.kind) {
    case Event::Chunk:
        run->cutter.Feed(event.bytes, sink);
        break;
    case Event::End:
        run->cutter.Finish(sink);
        if (run->stopped)
            break; // Stop was called from the last NewLine: the stopped end follows instead
        Report(run, event.result);
        break;
    case Event::StopEnd: {
        run->cutter.Finish(sink);
        TRunResult result;
        result.kind = TRunResult::Stopped;
        result.exitCode = -1;
        Report(run, result);
        break;
    }
    }
}

void TDosCommand::Report(const std::shared_ptr<Run>& run, const TRunResult& result)
{
    run->reported = true;
    TRunResult reported = result;
    reported.run = run->id;
    emit Terminated(reported);
    if (current_ == run)
        current_.reset();
    ReleaseProcess(*run, false);
    if (result.kind == TRunResult::FailedToStart) {
        const QString command = run->commandLine.isEmpty() ? run->program : QString::fromLocal8Bit(run->commandLine);
        emit StartFailed(command + tr(" doesn't exist."));
    }
}

void TDosCommand::ReleaseProcess(Run& run, bool kill)
{
    QProcess* process = std::exchange(run.process, nullptr);
    if (!process)
        return;
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // Reap the child before letting the object go, so no zombie is left behind.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (kill)
        process->kill();
}
