#include "engine/batchreport.h"

#include "engine/filmoutput.h"
#include "engine/loudnessline.h"
#include "util/codepage.h"
#include "util/filenames.h"

#include <algorithm>
#include <csignal>
#include <cstring>

void TBatchReport::Start(const QString& outputRoot)
{
    *this = TBatchReport();
    m_outputRoot = outputRoot;
}

void TBatchReport::Begin(const QString& inputPath, const QString& outputPath, const QString& plainOutputPath)
{
    m_files.push_back({});
    m_files.back().input = inputPath;
    m_files.back().output = outputPath;
    m_files.back().plainOutput = plainOutputPath;
    m_running = m_files.size() - 1;
}

void TBatchReport::NoteLine(const QByteArray& line)
{
    if (!m_running)
        return;
    m_files[*m_running].log.Add(line);
    if (std::optional<QString> loudness = LoudnessFromLine(line))
        m_files[*m_running].loudness = *loudness;
}

void TBatchReport::NoteRate(const QString& line)
{
    if (m_running)
        m_files[*m_running].rate = line;
}

bool TBatchReport::HasRates() const
{
    return std::any_of(m_files.begin(), m_files.end(), [](const FileRecord& f) { return !f.rate.isEmpty(); });
}

bool TBatchReport::HasLoudness() const
{
    return std::any_of(m_files.begin(), m_files.end(), [](const FileRecord& f) { return !f.loudness.isEmpty(); });
}

TFileState TBatchReport::Finish(const TRunResult& result)
{
    if (!m_running)
        return TFileState::None;
    FileRecord& file = m_files[*std::exchange(m_running, std::nullopt)];
    file.result = result;
    const bool ok = result.kind == TRunResult::Exited && result.exitCode == 0;
    if (!ok)
        file.state = TFileState::Failed;
    else
        file.state = file.log.WarningCount() > 0 ? TFileState::DoneWithWarnings : TFileState::Done;
    return file.state;
}

void TBatchReport::FinishStopped()
{
    m_stopped = true;
    if (!m_running)
        return;
    FileRecord& file = m_files[*std::exchange(m_running, std::nullopt)];
    file.state = TFileState::Stopped;
    file.result = {TRunResult::Stopped, -1, 0, 0};
}

void TBatchReport::NotReached(const QString& inputPath)
{
    m_stopped = true;
    FileRecord file;
    file.input = inputPath;
    file.state = TFileState::Stopped;
    file.result = {TRunResult::Stopped, -1, 0, 0};
    file.ran = false;
    m_files.push_back(std::move(file));
}

int TBatchReport::Count(TFileState state) const
{
    return int(std::count_if(m_files.begin(), m_files.end(), [&](const FileRecord& f) { return f.state == state; }));
}

TBatchReport::Outcome TBatchReport::Result() const
{
    if (m_stopped)
        return Outcome::Stopped;
    if (Failures() > 0)
        return Outcome::Errors;
    if (Count(TFileState::DoneWithWarnings) > 0)
        return Outcome::Warnings;
    return Outcome::Success;
}

QString DescribeRunEnd(const TRunResult& result)
{
    switch (result.kind) {
    case TRunResult::Exited:
        return TBatchReport::tr("exit code %1").arg(result.exitCode);
    case TRunResult::Crashed: {
        const char* name = sigabbrev_np(result.signal);
        return name ? TBatchReport::tr("killed by signal %1 (SIG%2)").arg(result.signal).arg(QLatin1String(name))
                    : TBatchReport::tr("killed by signal %1").arg(result.signal);
    }
    case TRunResult::FailedToStart:
        return TBatchReport::tr("could not be started");
    case TRunResult::Stopped:
        return TBatchReport::tr("stopped");
    }
    return {};
}

void TBatchReport::AddNote(const QString& note)
{
    if (!note.isEmpty() && !m_notes.contains(note))
        m_notes << note;
}

QString TBatchReport::ClosingMessage() const
{
    QStringList all = m_notes;
    if (ChoseAmongStreams())
        all << tr("Of a file with several audio streams, the one the file marks as its main one (else its first) was "
                  "encoded; the entry's menu “Audio track” chooses another.");
    const QString notes = all.isEmpty() ? QString() : QStringLiteral("\n\n") + all.join(u'\n');
    switch (Result()) {
    case Outcome::Success: return SuccessMessage() + notes;
    case Outcome::Warnings: return WarningsMessage() + notes;
    case Outcome::Errors: return ErrorsMessage() + notes;
    case Outcome::Stopped: return StoppedMessage() + notes;
    }
    return SuccessMessage() + notes;
}

namespace {

bool IsWritten(TFileState state)
{
    return state == TFileState::Done || state == TFileState::DoneWithWarnings;
}

// What the encoder says of a choice the window does not offer: left out of the message and
// its details.
constexpr char StreamChoiceHint[] = " (-track N chooses)";

// A line of the encoder's in the message, under the file's own name: without that name
// again ("warning: /in/a.mkv: ..." becomes "warning: ...") and without the switch the window
// does not offer.
QString ShownLine(const QString& input, QByteArray line)
{
    line.replace(StreamChoiceHint, QByteArray());
    QString text = FromAnsi(line);
    for (const QString& marker : {QStringLiteral("warning: "), QStringLiteral("error: ")})
        if (text.startsWith(marker) && text.mid(marker.size()).startsWith(input + QStringLiteral(": ")))
            text.remove(marker.size(), input.size() + 2);
    return text.left(300);
}

} // namespace

int TBatchReport::Written() const
{
    return Count(TFileState::Done) + Count(TFileState::DoneWithWarnings);
}

QString TBatchReport::OutputFolder() const
{
    QString folder;
    for (const FileRecord& f : m_files) {
        if (!IsWritten(f.state))
            continue;
        QString own = ExtractFilePath(f.output);
        // A listed folder's tree: the output folder holds it all.
        if (!m_outputRoot.isEmpty() && own.startsWith(m_outputRoot))
            own = m_outputRoot;
        if (own.isEmpty() || (!folder.isEmpty() && own != folder))
            return {};
        folder = own;
    }
    return folder;
}

bool TBatchReport::InSubFolders() const
{
    if (m_outputRoot.isEmpty() || OutputFolder() != m_outputRoot)
        return false;
    return std::any_of(m_files.begin(), m_files.end(),
                       [this](const FileRecord& f) { return IsWritten(f.state) && ExtractFilePath(f.output) != m_outputRoot; });
}

QString TBatchReport::WrittenSummary() const
{
    const int written = Written();
    if (written == 0)
        return tr("No file was written.");
    const QString files = written == 1 ? tr("1 file") : tr("%n files", nullptr, written);
    const QString folder = OutputFolder();
    QString text = folder.isEmpty() ? tr("%1 written to several folders").arg(files)
                   : InSubFolders() ? tr("%1 written to %2 and its sub-folders").arg(files, folder)
                                    : tr("%1 written to %2").arg(files, folder);
    int listed = 0;
    for (const FileRecord& f : m_files) {
        const bool numbered = !f.plainOutput.isEmpty() && f.output != f.plainOutput;
        if (!IsWritten(f.state) || !numbered || listed++ >= MaxListed)
            continue;
        text += u'\n' + tr("%1 was already there: written as %2")
                             .arg(ExtractFileName(f.plainOutput), ExtractFileName(f.output));
    }
    if (listed > MaxListed)
        text += u'\n' + tr("and %1 more under numbered names").arg(listed - MaxListed);
    QStringList films;
    for (const FileRecord& f : m_files)
        if (IsWritten(f.state) && IsFilmOutputPath(f.output))
            films << ExtractFileName(f.output);
    if (!films.isEmpty()) {
        const qsizetype all = films.size();
        if (all > MaxListed) {
            films.resize(MaxListed);
            films << tr("and %1 more").arg(all - MaxListed);
        }
        text += u'\n' + tr("Films with the AC-3 track: %1").arg(films.join(QStringLiteral(", ")));
    }
    return text;
}

bool TBatchReport::ChoseAmongStreams() const
{
    return std::any_of(m_files.begin(), m_files.end(), [](const FileRecord& f) {
        return std::any_of(f.log.Warnings().begin(), f.log.Warnings().end(),
                           [](const QByteArray& w) { return w.contains(StreamChoiceHint); });
    });
}

QString TBatchReport::ErrorsMessage() const
{
    const int warned = Count(TFileState::DoneWithWarnings);
    QString text = tr("Encoding finished with errors: %1 of %n files failed", nullptr, Files()).arg(Failures());
    text += (warned == 0 ? QStringLiteral(".") : tr(", %1 done with warnings.").arg(warned)) + u'\n';
    int listed = 0;
    for (const FileRecord& f : m_files) {
        if (f.state != TFileState::Failed || listed++ >= MaxListed)
            continue;
        text += QStringLiteral("\n%1: %2").arg(f.input, DescribeRunEnd(f.result));
        if (!f.log.LastLine().isEmpty())
            text += QStringLiteral("\n    %1").arg(ShownLine(f.input, f.log.LastLine()));
    }
    if (listed > MaxListed)
        text += u'\n' + tr("and %1 more").arg(listed - MaxListed);
    return text;
}

QString TBatchReport::WarningsMessage() const
{
    QString text = WarningsHeadline() + u'\n';
    int listed = 0;
    for (const FileRecord& f : m_files) {
        if (f.state != TFileState::DoneWithWarnings || listed++ >= MaxListed)
            continue;
        text += QStringLiteral("\n%1:").arg(f.input);
        const QList<QByteArray>& warnings = f.log.Warnings();
        for (int i = 0; i < std::min<int>(MaxWarningsListed, int(warnings.size())); ++i)
            text += QStringLiteral("\n    %1").arg(ShownLine(f.input, warnings[i]));
        if (f.log.WarningCount() > MaxWarningsListed)
            text += QStringLiteral("\n    ") + tr("and %1 more").arg(f.log.WarningCount() - MaxWarningsListed);
    }
    if (listed > MaxListed)
        text += u'\n' + tr("and %1 more files").arg(listed - MaxListed);
    return text;
}

QString TBatchReport::StoppedMessage() const
{
    return tr("Encoding stopped: %1 done, %2 stopped, %3 failed.")
        .arg(Written())
        .arg(Count(TFileState::Stopped))
        .arg(Failures());
}

QString TBatchReport::Details() const
{
    QString text;
    for (const FileRecord& f : m_files) {
        if (!text.isEmpty())
            text += u'\n';
        QString end = FileStateDescription(f.state);
        if (f.state == TFileState::Failed)
            end += QStringLiteral(", ") + DescribeRunEnd(f.result);
        else if (!f.ran)
            end = tr("Not started");
        if (!f.loudness.isEmpty())
            end += QStringLiteral("; ") + f.loudness;
        if (!f.rate.isEmpty())
            end += QStringLiteral("; ") + f.rate;
        text += QStringLiteral("== %1 (%2)\n").arg(f.input, end);
        if (f.log.LinesLeftOut() > 0)
            text += tr("[%1 earlier lines left out]").arg(f.log.LinesLeftOut()) + u'\n';
        for (const QByteArray& line : f.log.Lines())
            text += FromAnsi(QByteArray(line).replace(StreamChoiceHint, QByteArray())) + u'\n';
    }
    return text;
}
