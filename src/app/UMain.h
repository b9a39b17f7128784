#pragma once
#include "app/userdialogs.h"
#include "engine/commandline.h"
#include "engine/encodersettings.h"
#include "engine/outputtype.h"
#include "engine/progress.h"

#include <QList>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

namespace Ui { class TMainForm; }
class TBatchReport;
class TDosCommand;
class TOpenDirDialog;
class TWAVfile;
struct TRunResult;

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

    // The options as the controls hold them right now.
    EncoderSettings CurrentSettings() const;

    void FormCreate();
    void btAddClick();
    void btRemoveClick();
    void btClearClick();
    void btOutputClick();
    void btEncodeClick();
    void WMDropFiles(const QList<QUrl>& urls);
    void InputListClick();
    void EncodeNext();
    void BuildCommandLine();
    void DosCommandNewLine(const QByteArray& newLine, TOutputType outputType);
    void DosCommandTerminated(const TRunResult& result);
    // Keeps the line's progress report, if any, for the bar and the percentage; true when found.
    bool ParseProgressLine(const QByteArray& line);
    void ShowFileInfo(const QString& fileName);
    void StatusBarDrawPanel(int panel, const QRect& rect);
    // Keeps Backspace, "." and digits; any other typed character becomes a null character.
    static void edThreadKeyPress(QChar& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetOutputFolderFrom(const QString& path);
    void FillPickLists();
    void FitCaptions();
    void ShowStartFailure(const QString& message);
    void ShowProgress();

    std::unique_ptr<Ui::TMainForm> ui;
    std::unique_ptr<TUserDialogs> m_dialogs;
    std::unique_ptr<TWAVfile> WavInfo;
    std::unique_ptr<TBatchReport> m_batch;
    TDosCommand* m_dosCommand = nullptr;
    TOpenDirDialog* m_openDirDialog = nullptr;
    EncoderCommandLine m_command;
    QString m_encoderFolder;
    bool m_closing = false;
    std::optional<ProgressReport> m_pendingProgress;
    bool m_progressPosted = false;
};
