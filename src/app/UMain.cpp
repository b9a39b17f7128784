#include "app/UMain.h"

#include "app/anchors.h"
#include "app/compacttabs.h"
#include "app/listclick.h"
#include "app/spinedit.h"
#include "app/statusbar.h"
#include "dialogs/OpenDirDialog.h"
#include "engine/batchreport.h"
#include "engine/doscommand.h"
#include "engine/inputfiles.h"
#include "engine/outputpath.h"
#include "engine/progress.h"
#include "util/codepage.h"
#include "util/filenames.h"
#include "util/textops.h"
#include "wav/WAVfile.h"
#include "wav/fileinfohint.h"
#include "ui_UMain.h"

#include "mainicon.xpm"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QTabBar>
#include <QToolTip>

QString EncoderCommand;
qint32 CurrentJob = 0;

namespace {

const QString MissingEncoderText =
    QStringLiteral("Cannot start the process...\r\nZarvo.exe must be in the same folder of this GUI.");
const QString WavFilter = QStringLiteral("Wav Files (*.wav)");
constexpr int HintHideTime = 10000;

// Screen readers and scripts look for the program's window as a frame named by its caption.
QAccessibleInterface* MainFormAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("TMainForm") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

TMainForm::TMainForm(std::unique_ptr<TUserDialogs> dialogs, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TMainForm>()),
      m_dialogs(dialogs ? std::move(dialogs) : std::make_unique<TUserDialogs>()),
      m_batch(std::make_unique<TBatchReport>()),
      m_encoderFolder(QCoreApplication::applicationDirPath() + u'/')
{
    static const bool accessibleAsFrame = (QAccessible::installFactory(MainFormAccessible), true);
    Q_UNUSED(accessibleAsFrame);
    ui->setupUi(this);
    // Only the list gives way when the window shrinks: below the designed size the Encode
    // button would meet the output group and labels would leave their groups on the pages.
    setMinimumSize(size());
    // Built from pixel data compiled in, so that no image format plugin is loaded at start-up.
    setWindowIcon(QIcon(QPixmap(mainicon_xpm)));
    FillPickLists();
    TCompactTabStyle::ApplyTo(ui->PageControl->tabBar());
    FitCaptions();
    new TAnchors(this); // owned by the window, follows its resizes

    m_openDirDialog = new TOpenDirDialog(this);
    m_dosCommand = new TDosCommand(this);
    connect(m_dosCommand, &TDosCommand::NewLine, this, &TMainForm::DosCommandNewLine);
    connect(m_dosCommand, &TDosCommand::Terminated, this, &TMainForm::DosCommandTerminated);
    connect(m_dosCommand, &TDosCommand::StartFailed, this, &TMainForm::ShowStartFailure);

    connect(ui->btAdd, &QPushButton::clicked, this, &TMainForm::btAddClick);
    connect(ui->btRemove, &QPushButton::clicked, this, &TMainForm::btRemoveClick);
    connect(ui->btClear, &QPushButton::clicked, this, &TMainForm::btClearClick);
    connect(ui->btOutput, &QPushButton::clicked, this, &TMainForm::btOutputClick);
    connect(ui->btEncode, &QPushButton::clicked, this, &TMainForm::btEncodeClick);
    connect(new TListClick(ui->InputList), &TListClick::Click, this, &TMainForm::InputListClick);
    connect(ui->StatusBar, &TStatusBar::DrawPanel, this, &TMainForm::StatusBarDrawPanel);
    ui->edThread->installEventFilter(this);
    ui->InputList->viewport()->installEventFilter(this);

    FormCreate();
}

TMainForm::~TMainForm()
{
    // The runner ends its child when it goes; no step of the queue may follow.
    m_dosCommand->disconnect(this);
}

void TMainForm::setEncoderFolder(const QString& folder)
{
    m_encoderFolder = folder;
}

void TMainForm::FormCreate()
{
    setWindowTitle(QStringLiteral("ZarvoGUI 1.4"));
    ui->PageControl->setCurrentIndex(0);
    WavInfo = std::make_unique<TWAVfile>();
    // The hint hide time (10 s) is applied where the list's hint is shown.
    setAcceptDrops(true);
}

void TMainForm::FitCaptions()
{
    // Labels take the size of their text, growing to the right from where they stand; check
    // boxes and radio buttons grow the same way where the font needs more room than designed.
    for (QLabel* label : findChildren<QLabel*>())
        label->adjustSize();
    for (QAbstractButton* box : findChildren<QAbstractButton*>())
        if (!qobject_cast<QPushButton*>(box) && box->width() < box->sizeHint().width())
            box->resize(box->sizeHint().width(), box->height());
}

void TMainForm::FillPickLists()
{
    for (const PickList& list : OptionPickLists()) {
        auto* combo = findChild<QComboBox*>(QLatin1String(list.control));
        Q_ASSERT(combo);
        combo->addItems(list.items);
        combo->setCurrentIndex(list.defaultIndex);
    }
}

EncoderSettings TMainForm::CurrentSettings() const
{
    EncoderSettings s;
    s.RateMode = ui->rbCBR->isChecked() ? TRateMode::Cbr : TRateMode::Vbr;
    s.CbrBitrate = ui->cbCBR->currentIndex();
    s.VbrQuality = ui->edVBR->text();
    s.DrcProfile = ui->cbDRC->currentIndex();
    s.DialogNormalization = ui->cbDiagNorm->currentIndex();
    s.StereoDownmix = ui->cbStereoDown->currentIndex();
    s.DolbySurroundMode = ui->cbDolbySur->currentIndex();
    s.CenterMixLevel = ui->cbCenterMix1->currentIndex();
    s.LtRtCenterMixLevel = ui->cbCenterMix2->currentIndex();
    s.LoRoCenterMixLevel = ui->cbCenterMix3->currentIndex();
    s.SurroundMixLevel = ui->cbSurroundMix1->currentIndex();
    s.LtRtSurroundMixLevel = ui->cbSurroundMix2->currentIndex();
    s.LoRoSurroundMixLevel = ui->cbSurroundMix3->currentIndex();
    s.BandwidthFilter = ui->chBandwidth->isChecked();
    s.LfeLowPassFilter = ui->chLFELowPass->isChecked();
    s.DcHighPassFilter = ui->chHighPass->isChecked();
    s.UseLfeChannel = ui->chUseLFE->isChecked();
    s.AudioCodingMode = ui->cbAudioCoding->currentIndex();
    s.BitAllocation = ui->cbBitsAlloc->currentIndex();
    s.ReadToEof = ui->chREOF->isChecked();
    s.Threads = ui->edThread->text();
    s.ExtendedBsi1 = ui->chInfo1->isChecked();
    s.ExtendedBsi2 = ui->chInfo2->isChecked();
    s.BandwidthCode = ui->edBandwidth->text();
    s.BlockSwitching = ui->cbBlockSwitch->currentIndex();
    s.Rematrixing = ui->cbReMatrix->currentIndex();
    s.SurroundExMode = ui->cbEXMode->currentIndex();
    s.HeadphoneMode = ui->cbHeadPhone->currentIndex();
    s.AdConverterType = ui->cbConverter->currentIndex();
    return s;
}

// ---- Input list and output folder

void TMainForm::SetOutputFolderFrom(const QString& path)
{
    ui->edOutput->setText(ExtractFilePath(path));
}

void TMainForm::btAddClick()
{
    const std::optional<QStringList> files = m_dialogs->OpenFiles(this, WavFilter);
    if (!files || files->isEmpty())
        return;
    ui->InputList->addItems(*files);
    {
        const QSignalBlocker fromCode(ui->InputList);
        ui->InputList->setCurrentRow(0);
    }
    ui->btEncode->setEnabled(true);
    SetOutputFolderFrom(files->first());
}

void TMainForm::btRemoveClick()
{
    const QSignalBlocker fromCode(ui->InputList);
    QList<int> selected;
    for (const QListWidgetItem* item : ui->InputList->selectedItems())
        selected << ui->InputList->row(item);
    std::sort(selected.rbegin(), selected.rend());
    for (int row : selected) {
        delete ui->InputList->takeItem(row);
        // Keep a running batch on the entry that was next: the later entries move down by one.
        if (m_dosCommand->IsRunning() && row <= CurrentJob)
            --CurrentJob;
    }
    ui->InputList->setCurrentRow(0);
}

void TMainForm::btClearClick()
{
    {
        const QSignalBlocker fromCode(ui->InputList);
        ui->InputList->clear();
    }
    ui->edOutput->clear();
    ui->btEncode->setEnabled(false);
}

void TMainForm::WMDropFiles(const QList<QUrl>& urls)
{
    QStringList names;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            names << url.toLocalFile();
    for (const QString& name : WavFilesFromNames(names)) {
        ui->InputList->addItem(name);
        {
            const QSignalBlocker fromCode(ui->InputList);
            ui->InputList->setCurrentRow(0);
        }
        ui->btEncode->setEnabled(true);
        SetOutputFolderFrom(ui->InputList->item(0)->text());
    }
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    WMDropFiles(event->mimeData()->urls());
}

// ---- Output folder browser

void TMainForm::btOutputClick()
{
    if (!m_openDirDialog->Execute())
        return;
    const QByteArray path = m_openDirDialog->Path();
    // A folder below the root gets one trailing separator; the root keeps its own.
    ui->edOutput->setText(FromAnsi(TextAfter("/", path).isEmpty() ? path : path + '/'));
}

// ---- File information hint

void TMainForm::InputListClick()
{
    for (int i = ui->InputList->count() - 1; i >= 0; --i)
        if (ui->InputList->item(i)->isSelected())
            ShowFileInfo(ui->InputList->item(i)->text());
}

void TMainForm::ShowFileInfo(const QString& fileName)
{
    ui->InputList->setToolTip(FileInfoHint(*WavInfo, fileName));
}

// ---- Batch encoding

void TMainForm::btEncodeClick()
{
    // A second press while a batch runs would encode entries twice: the running batch goes on.
    if (m_dosCommand->IsRunning())
        return;
    if (!FileExists(EncoderPathIn(m_encoderFolder))) {
        m_dialogs->Message(this, QMessageBox::Information, QStringLiteral("Information"), MissingEncoderText);
        return;
    }
    CurrentJob = 0;
    m_batch->Start();
    ui->StatusBar->setPanelStyle(1, TStatusBar::psOwnerDraw);
    ui->ProgressBar->setParent(ui->StatusBar);
    ui->ProgressBar->setVisible(true);
    EncodeNext();
}

void TMainForm::BuildCommandLine()
{
    m_command = ComposeCommandLine(CurrentSettings(), EncoderPathIn(m_encoderFolder));
    EncoderCommand = m_command.Text;
}

void TMainForm::EncodeNext()
{
    // The previous file's last report stays on show until the next one arrives.
    ShowProgress();
    if (CurrentJob < ui->InputList->count()) {
        const QString input = ui->InputList->item(CurrentJob)->text();
        const QString output = OutputPathFor(ui->edOutput->text(), input, CurrentJob);
        BuildCommandLine();
        AppendFileTail(m_command, input, output);
        EncoderCommand = m_command.Text;
        m_dosCommand->setCommandLine(ToAnsi(EncoderCommand));
        m_dosCommand->setProgram(m_command.Program);
        m_dosCommand->setArguments(m_command.Arguments);
        ui->StatusBar->setPanelText(0, QStringLiteral(">> ") + output);
        m_batch->Begin(input);
        m_dosCommand->Execute();
        return;
    }

    if (m_dosCommand->IsRunning())
        m_dosCommand->Stop();
    ui->ProgressBar->setValue(0);
    m_dialogs->Message(this, m_batch->Succeeded() ? QMessageBox::NoIcon : QMessageBox::Warning,
                       QStringLiteral("Information"), m_batch->ClosingMessage());
    ui->ProgressBar->setVisible(false);
    ui->StatusBar->setPanelText(0, QString());
    ui->StatusBar->setPanelText(2, QString());
}

void TMainForm::DosCommandTerminated(const TRunResult& result)
{
    // A run that was stopped and forgotten has no place in the batch any more.
    if (m_closing || result.kind == TRunResult::Stopped)
        return;
    m_batch->Finish(result);
    ++CurrentJob;
    EncodeNext();
}

void TMainForm::ShowStartFailure(const QString& message)
{
    if (!m_closing)
        m_dialogs->Message(this, QMessageBox::Critical, QCoreApplication::applicationName(), message);
}

void TMainForm::DosCommandNewLine(const QByteArray& newLine, TOutputType outputType)
{
    const bool progress = ParseProgressLine(newLine);
    // The last other line a run printed explains a failure in the closing message.
    if (outputType == TOutputType::otEntireLine && !progress)
        m_batch->NoteLine(newLine);
}

bool TMainForm::ParseProgressLine(const QByteArray& line)
{
    std::optional<ProgressReport> report = ::ParseProgressLine(line);
    if (!report)
        return false;
    // An encoder may print reports far faster than a screen can show them: the bar and the
    // percentage show the latest one once the lines that have arrived are all read.
    m_pendingProgress = std::move(report);
    if (!m_progressPosted) {
        m_progressPosted = true;
        QMetaObject::invokeMethod(this, &TMainForm::ShowProgress, Qt::QueuedConnection);
    }
    return true;
}

void TMainForm::ShowProgress()
{
    m_progressPosted = false;
    const std::optional<ProgressReport> report = std::exchange(m_pendingProgress, std::nullopt);
    if (!report)
        return;
    ui->ProgressBar->setValue(std::clamp(report->value, ui->ProgressBar->minimum(), ui->ProgressBar->maximum()));
    ui->StatusBar->setPanelText(2, FromAnsi(report->number) + u'%');
}

void TMainForm::StatusBarDrawPanel(int panel, const QRect& rect)
{
    if (panel != 1)
        return;
    ui->ProgressBar->setGeometry(rect.left(), rect.top(), rect.width() - 5, rect.height());
}

// ---- Key filter, hint display, window frame

void TMainForm::edThreadKeyPress(QChar& key)
{
    if (key == QChar(8) || key == u'.' || (key >= u'0' && key <= u'9'))
        return;
    key = QChar(0);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->edThread && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Focus moves are not typing; everything that types a character goes through the filter.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Delete ||
            key->text().isEmpty())
            return false;
        QChar typed = key->text().front();
        edThreadKeyPress(typed);
        return typed.isNull();
    }
    if (watched == ui->InputList->viewport() && event->type() == QEvent::ToolTip) {
        const QString hint = ui->InputList->toolTip();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), QString(hint).replace("\r\n", "\n"),
                               ui->InputList->viewport(), QRect(), HintHideTime);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Closing asks nothing: the encoder is asked to end, so that it removes its unfinished
    // output, and no further step of the queue follows.
    m_closing = true;
    m_dosCommand->disconnect(this);
    m_dosCommand->Shutdown();
    QWidget::closeEvent(event);
}
