#pragma once
#include "app/userdialogs.h"
#include "engine/commandline.h"
#include "engine/encodersettings.h"
#include "engine/outputtype.h"
#include "engine/progress.h"
#include "engine/settingsstore.h"
#include "media/filefacts.h"

#include <functional>

#include <QList>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

namespace Ui { class TMainForm; }
class QListWidgetItem;
class TAudioTrackMenu;
class TBatchProgressView;
class TBatchReport;
class TChannelRateOption;
class TDesktopNotifier;
class TDosCommand;
class TFileFactsCache;
class TFileStateList;
class THintReader;
class TLoudnessOption;
class TLoudnessProbe;
class TStopControl;
class TOutputChoice;
class TTargetChoice;
class TOpenDirDialog;
class TOutputFolderField;
struct TRunResult;
struct SkippedNames;
struct FoundInputs;

// The batch's two program-wide values: the command being composed and the list entry being encoded.
extern QString EncoderCommand;
extern qint32 CurrentJob;

// The one window: input list, output folder, the four option pages and the status bar.
// Its handlers are thin; the logic they call lives in engine/, wav/ and util/.
class TMainForm : public QWidget
{
    Q_OBJECT

public:
    explicit TMainForm(std::unique_ptr<TUserDialogs> dialogs = nullptr, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Where zarvo.exe is looked for; the program's own folder unless a test points elsewhere.
    void setEncoderFolder(const QString& folder);
    // How the hint reads a file (on a thread of its own); ReadFileFacts unless a test stands in.
    void setFileFactsReader(std::function<TFileFacts(const QString&)> read);

    // The options as the controls hold them right now, and the way to set them all.
    EncoderSettings CurrentSettings() const;
    void ApplySettings(const EncoderSettings& settings);

    void FormCreate();
    void btAddClick();
    // "Добавить папку…" in the list's menu: the folder's files, each keeping its place in its tree.
    void AddFolderClick();
    void btRemoveClick();
    void btClearClick();
    void btOutputClick();
    void btEncodeClick();
    void WMDropFiles(const QList<QUrl>& urls);
    void InputListClick();
    void EncodeNext();
    // The command for the settings as they are; with the rate by channels on, for a file of
    // that many channels.
    void BuildCommandLine(std::optional<int> fileChannels = std::nullopt);
    void DosCommandNewLine(const QByteArray& newLine, TOutputType outputType);
    void DosCommandTerminated(const TRunResult& result);
    // Keeps the line's progress report, if any, for the bar and the percentage; true when found.
    bool ParseProgressLine(const QByteArray& line);
    // Starts reading the file for the hint; the hint tells it is being read until then.
    void ShowFileInfo(const QString& fileName);
    // The facts of the file the hint is for have been read.
    void FileFactsRead(const QString& fileName, const TFileFacts& facts);
    // A file's loudness for the hint is known now.
    void LoudnessMeasured(const QString& fileName);
    void StatusBarDrawPanel(int panel, const QRect& rect);
    // Keeps Backspace, "." and digits; any other typed character becomes a null character.
    static void edThreadKeyPress(QChar& key);
    // Asks, then ends the running file and the batch (Esc, or Encode while a batch runs).
    void StopBatch();
    void RestoreDefaults();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FillPickLists();
    void ShowSkippedNames(const SkippedNames& skipped);
    void ListFound(const FoundInputs& found);
    // The hover text of the entry at row: its whole path, its rate by channels, and the hint
    // when the hint is about it.
    QString EntryToolTip(int row) const;
    // Reads the files' facts in the background when an option needs them.
    void WantFacts(const QStringList& files);
    void FitCaptions();
    void ShowStartFailure(const QString& message);
    void ShowProgress();
    void ShowBatchTitle();
    void RequestStop();
    void EndStoppedBatch(const TRunResult& result);
    void EndBatchFeedback();
    void ShowClosingMessage();
    void RestoreState();
    void SaveState();
    void TargetChanged();
    QString TitleCaption() const;
    void ShowHint();
    void TrackChosen(QListWidgetItem* item);
    void FactsKnown();

    std::unique_ptr<Ui::TMainForm> ui;
    std::unique_ptr<TUserDialogs> m_dialogs;
    std::unique_ptr<TBatchReport> m_batch;
    TDosCommand* m_dosCommand = nullptr;
    TOpenDirDialog* m_openDirDialog = nullptr;
    TOutputFolderField* m_outputFolder = nullptr;
    EncoderCommandLine m_command;
    QString m_encoderFolder;
    bool m_closing = false;
    std::optional<ProgressReport> m_pendingProgress;
    bool m_progressPosted = false;

    TSettingsStore m_settingsStore;
    QString m_addFolder;
    TFileStateList* m_fileStates = nullptr;
    TLoudnessOption* m_loudnessOption = nullptr;
    TChannelRateOption* m_channelRate = nullptr;
    TLoudnessProbe* m_loudnessProbe = nullptr;
    THintReader* m_hintReader = nullptr;
    QString m_hintFile;          // the file the list's hint describes
    std::optional<TFileFacts> m_hintFacts; // its facts, once read
    TStopControl* m_stopControl = nullptr;
    TTargetChoice* m_targets = nullptr;
    TOutputChoice* m_outputs = nullptr;
    TFileFactsCache* m_factsCache = nullptr; // what is known of listed files, read in the background
    bool m_waitingForFacts = false;          // the running step waits for its file to be read
    std::unique_ptr<TBatchProgressView> m_progressView;
    std::unique_ptr<TDesktopNotifier> m_notifier;
    QByteArray m_unfinishedLine; // the start of a line still open when a run ends is logged too
    int m_percent = 0;           // the running file's, for the title
    bool m_stopping = false;
    bool m_terminateSent = false;
};
