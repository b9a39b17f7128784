#pragma once
#include "engine/doscommand.h"
#include "engine/filestate.h"
#include "engine/runlog.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// What the runs of one batch gave, so that the closing message tells the truth about them:
// each file's end, its warnings and the last of its output.
class TBatchReport
{
    Q_DECLARE_TR_FUNCTIONS(TBatchReport)

public:
    static QString SuccessMessage() { return tr("Encoding finished successfully !"); }
    static QString WarningsHeadline() { return tr("Encoding finished with warnings"); }
    static constexpr int MaxListed = 10;
    static constexpr int MaxWarningsListed = 5;

    // How the batch ended, from the best to the worst.
    enum class Outcome { Success, Warnings, Errors, Stopped };

    // A batch begins that writes into outputRoot, a listed folder's tree into its sub-folders;
    // empty when each output goes beside its input.
    void Start(const QString& outputRoot = {});
    // A run of the encoder begins for this input, writing outputPath; plainOutputPath is the
    // name it would have had without a " - N" number.
    void Begin(const QString& inputPath, const QString& outputPath = {}, const QString& plainOutputPath = {});
    // A whole line the encoder printed that is not a progress report.
    void NoteLine(const QByteArray& line);
    // The rate the running file was given by its channels, for the details; empty: none.
    void NoteRate(const QString& line);
    // The run ended by itself; gives the file's state.
    TFileState Finish(const TRunResult& result);
    // The user stopped the batch: the running file (if any) and those never reached.
    void FinishStopped();
    void NotReached(const QString& inputPath);
    // A note on how the runs were changed for their target, told once at the end of the
    // closing message however many runs gave it; an empty note is none.
    void AddNote(const QString& note);

    int Files() const { return int(m_files.size()); }
    int Failures() const { return Count(TFileState::Failed); }
    int Count(TFileState state) const;
    // The files done, with warnings or without.
    int Written() const;
    bool Succeeded() const { return Failures() == 0 && !m_stopped; }
    Outcome Result() const;
    QString ClosingMessage() const;
    // Below the closing message: how many files were written and where, and each file that
    // got a numbered name.
    QString WrittenSummary() const;
    // The one folder every output of the batch went to, or the output folder whose
    // sub-folders they went to; empty when they went to several others.
    QString OutputFolder() const;
    // Each file's encoder output, for the closing message's details; empty for a batch
    // without files.
    QString Details() const;
    // Some file's loudness was measured: the details name it, also after a clean batch.
    bool HasLoudness() const;
    // Some file's rate was chosen by its channels: the details tell each one's.
    bool HasRates() const;

private:
    struct FileRecord
    {
        QString input;
        QString output;
        QString plainOutput;
        TFileState state = TFileState::Running;
        TRunResult result;
        TRunLog log;
        QString loudness; // "-18.3 LKFS, dialogue level 18" with -dnorm auto
        QString rate;     // "Bit rate by channels: 192 kbit/s for 2 channels"
        bool ran = true;
    };

    QString ErrorsMessage() const;
    QString WarningsMessage() const;
    QString StoppedMessage() const;
    // The outputs went to the output folder's sub-folders, some or all of them.
    bool InSubFolders() const;
    // Some file held several audio streams and the encoder took one of them.
    bool ChoseAmongStreams() const;

    std::vector<FileRecord> m_files;
    QString m_outputRoot;
    QStringList m_notes;
    std::optional<size_t> m_running; // the record of the run under way
    bool m_stopped = false;
};

// How a failed run ended, in words: "exit code 3", "killed by signal 9 (SIGKILL)", ...
QString DescribeRunEnd(const TRunResult& result);
