#include "app/UMain.h"

#include "app/anchors.h"
#include "app/audiotrackmenu.h"
#include "app/batchprogressview.h"
#include "app/channelrateoption.h"
#include "app/compacttabs.h"
#include "app/defaultsmenu.h"
#include "app/desktopnotifier.h"
#include "app/filestatelist.h"
#include "app/inputlistentries.h"
#include "app/inputlistmenu.h"
#include "app/listclick.h"
#include "app/optiontips.h"
#include "app/loudnessoption.h"
#include "app/outputchoice.h"
#include "app/outputfolderfield.h"
#include "app/stopcontrol.h"
#include "app/spinedit.h"
#include "app/statusbar.h"
#include "app/targetchoice.h"
#include "app/windowcaption.h"
#include "dialogs/OpenDirDialog.h"
#include "engine/batchreport.h"
#include "engine/channelrate.h"
#include "engine/doscommand.h"
#include "engine/filefactscache.h"
#include "engine/filmoutput.h"
#include "engine/inputfiles.h"
#include "engine/hintreader.h"
#include "engine/loudnessprobe.h"
#include "engine/outputpath.h"
#include "engine/progress.h"
#include "util/codepage.h"
#include "util/filenames.h"
#include "util/nativenames.h"
#include "util/textops.h"
#include "ui_UMain.h"

#include "mainicon.xpm"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMimeData>
#include <QShortcut>
#include <QTabBar>
#include <QCursor>
#include <QToolTip>

QString EncoderCommand;
qint32 CurrentJob = 0;

namespace {

QString MissingEncoderText()
{
    return TMainForm::tr("Cannot start the process...\r\nZarvo.exe must be in the same folder of this GUI.");
}
QString WavFilter() { return TMainForm::tr("Wav Files (*.wav)"); }
QString StopQuestion()
{
    return TMainForm::tr("Stop encoding?\n\nThe file being encoded is abandoned and its unfinished output removed; "
                         "the files after it are not encoded.");
}

// The Add dialog's filters: every file the encoder reads first, then WAV files alone.
QString AddDialogFilters()
{
    QStringList patterns{QStringLiteral("*.wav")};
    for (const QString& extension : MediaExtensions())
        patterns << QStringLiteral("*.") + extension;
    return TMainForm::tr("Audio and video files") + QStringLiteral(" (") + patterns.join(u' ') +
           QStringLiteral(");;") + WavFilter();
}
const QString Caption = QStringLiteral("ZarvoGUI 1.4");
const QString DesktopId = QStringLiteral("zarvogui");
constexpr int HintHideTime = 10000;
// How long a stopped encoder may take to end by itself before it is killed.
constexpr int StopGrace = 2000;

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
    TOptionTips::ApplyTo(this);
    new TAnchors(this); // owned by the window, follows its resizes

    m_openDirDialog = new TOpenDirDialog(this);
    m_outputFolder = new TOutputFolderField(ui->edOutput);
    m_dosCommand = new TDosCommand(this);
    connect(m_dosCommand, &TDosCommand::NewLine, this, &TMainForm::DosCommandNewLine);
    connect(m_dosCommand, &TDosCommand::Terminated, this, &TMainForm::DosCommandTerminated);
    connect(m_dosCommand, &TDosCommand::StartFailed, this, &TMainForm::ShowStartFailure);

    connect(ui->btAdd, &QPushButton::clicked, this, &TMainForm::btAddClick);
    connect(ui->btRemove, &QPushButton::clicked, this, &TMainForm::btRemoveClick);
    // Delete in the list presses Удалить, so it does only what the button may do.
    connect(new QShortcut(QKeySequence(Qt::Key_Delete), ui->InputList, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
            &QShortcut::activated, ui->btRemove, &QPushButton::click);
    connect(ui->btClear, &QPushButton::clicked, this, &TMainForm::btClearClick);
    connect(ui->btOutput, &QPushButton::clicked, this, &TMainForm::btOutputClick);
    connect(ui->btEncode, &QPushButton::clicked, this, &TMainForm::btEncodeClick);
    connect(new TListClick(ui->InputList), &TListClick::Click, this, &TMainForm::InputListClick);
    connect(ui->StatusBar, &TStatusBar::DrawPanel, this, &TMainForm::StatusBarDrawPanel);
    ui->edThread->installEventFilter(this);
    ui->InputList->viewport()->installEventFilter(this);

    m_fileStates = new TFileStateList(ui->InputList);
    m_stopControl = new TStopControl(this, ui->btEncode);
    connect(m_stopControl, &TStopControl::StopRequested, this, &TMainForm::StopBatch);
    m_targets = new TTargetChoice(this);
    connect(m_targets, &TTargetChoice::Changed, this, &TMainForm::TargetChanged);
    // What is known of the listed files: their tracks, whether each is a film, their channels.
    m_factsCache = new TFileFactsCache(ReadFileFacts, this);
    connect(m_factsCache, &TFileFactsCache::Known, this, &TMainForm::FactsKnown);
    m_outputs = new TOutputChoice(this);
    connect(m_outputs, &TOutputChoice::Changed, this, [this] {
        WantFacts(ListedFiles(ui->InputList));
        TargetChanged();
    });
    auto* defaultsMenu = new TDefaultsMenu(ui->PageControl, [this] { RestoreDefaults(); }, m_targets, m_outputs);
    m_loudnessOption = new TLoudnessOption(ui->cbDiagNorm, defaultsMenu);
    m_channelRate = new TChannelRateOption(ui->cbCBR, defaultsMenu);
    connect(m_channelRate, &TChannelRateOption::Toggled, this, [this] {
        WantFacts(ListedFiles(ui->InputList));
        ShowHint();
    });
    connect(ui->rbCBR, &QRadioButton::toggled, this, &TMainForm::ShowHint); // the rate line is for CBR only
    connect(ui->InputList->model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        WantFacts(ListedFiles(ui->InputList).mid(first, last - first + 1));
    });
    // One menu for the list: Add folder, and for the entry under the click its audio track.
    auto* listMenu = new TInputListMenu(ui->InputList);
    connect(listMenu, &TInputListMenu::AddFolder, this, &TMainForm::AddFolderClick);
    auto* trackMenu = new TAudioTrackMenu(ui->InputList, listMenu, m_factsCache);
    connect(trackMenu, &TAudioTrackMenu::Chosen, this, &TMainForm::TrackChosen);
    // A deep tree's entries keep their start and their file name in sight; the tooltip has it all.
    ui->InputList->setTextElideMode(Qt::ElideMiddle);
    ui->InputList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_loudnessProbe = new TLoudnessProbe(this);
    connect(m_loudnessProbe, &TLoudnessProbe::Measured, this, &TMainForm::LoudnessMeasured);
    connect(m_loudnessOption, &TLoudnessOption::Toggled, this, &TMainForm::ShowHint);
    m_hintReader = new THintReader(ReadFileFacts, this);
    connect(m_hintReader, &THintReader::Ready, this, &TMainForm::FileFactsRead);
    m_progressView = std::make_unique<TBatchProgressView>(this, DesktopId);
    m_notifier = std::make_unique<TDesktopNotifier>(QStringLiteral("ZarvoGUI"), DesktopId);

    FormCreate();
    RestoreState();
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

void TMainForm::setFileFactsReader(std::function<TFileFacts(const QString&)> read)
{
    m_hintReader->SetReadFunction(read);
    m_factsCache->SetReadFunction(std::move(read));
}

void TMainForm::FormCreate()
{
    setWindowTitle(Caption);
    ui->PageControl->setCurrentIndex(0);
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
        for (const QString& item : list.items)
            combo->addItem(QCoreApplication::translate("EncoderSettings", item.toUtf8().constData()));
        combo->setCurrentIndex(list.defaultIndex);
    }
}

EncoderSettings TMainForm::CurrentSettings() const
{
    EncoderSettings s;
    s.RateMode = ui->rbCBR->isChecked() ? TRateMode::Cbr : TRateMode::Vbr;
    s.CbrBitrate = ui->cbCBR->currentIndex();
    s.RateByChannels = m_channelRate->IsOn();
    s.VbrQuality = ui->edVBR->text();
    s.DrcProfile = ui->cbDRC->currentIndex();
    s.DialogNormalization = ui->cbDiagNorm->currentIndex();
    s.MeasureLoudness = m_loudnessOption->IsOn();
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

void TMainForm::ApplySettings(const EncoderSettings& s)
{
    (s.RateMode == TRateMode::Cbr ? ui->rbCBR : ui->rbVBR)->setChecked(true);
    ui->cbCBR->setCurrentIndex(s.CbrBitrate);
    m_channelRate->SetOn(s.RateByChannels);
    ui->edVBR->setText(s.VbrQuality);
    ui->cbDRC->setCurrentIndex(s.DrcProfile);
    ui->cbDiagNorm->setCurrentIndex(s.DialogNormalization);
    m_loudnessOption->SetOn(s.MeasureLoudness);
    ui->cbStereoDown->setCurrentIndex(s.StereoDownmix);
    ui->cbDolbySur->setCurrentIndex(s.DolbySurroundMode);
    ui->cbCenterMix1->setCurrentIndex(s.CenterMixLevel);
    ui->cbCenterMix2->setCurrentIndex(s.LtRtCenterMixLevel);
    ui->cbCenterMix3->setCurrentIndex(s.LoRoCenterMixLevel);
    ui->cbSurroundMix1->setCurrentIndex(s.SurroundMixLevel);
    ui->cbSurroundMix2->setCurrentIndex(s.LtRtSurroundMixLevel);
    ui->cbSurroundMix3->setCurrentIndex(s.LoRoSurroundMixLevel);
    ui->chBandwidth->setChecked(s.BandwidthFilter);
    ui->chLFELowPass->setChecked(s.LfeLowPassFilter);
    ui->chHighPass->setChecked(s.DcHighPassFilter);
    ui->chUseLFE->setChecked(s.UseLfeChannel);
    ui->cbAudioCoding->setCurrentIndex(s.AudioCodingMode);
    ui->cbBitsAlloc->setCurrentIndex(s.BitAllocation);
    ui->chREOF->setChecked(s.ReadToEof);
    ui->edThread->setText(s.Threads);
    ui->chInfo1->setChecked(s.ExtendedBsi1);
    ui->chInfo2->setChecked(s.ExtendedBsi2);
    ui->edBandwidth->setText(s.BandwidthCode);
    ui->cbBlockSwitch->setCurrentIndex(s.BlockSwitching);
    ui->cbReMatrix->setCurrentIndex(s.Rematrixing);
    ui->cbEXMode->setCurrentIndex(s.SurroundExMode);
    ui->cbHeadPhone->setCurrentIndex(s.HeadphoneMode);
    ui->cbConverter->setCurrentIndex(s.AdConverterType);
}

void TMainForm::RestoreDefaults()
{
    ApplySettings(EncoderSettings{});
}

// ---- Remembered settings

void TMainForm::RestoreState()
{
    const TRememberedState state = m_settingsStore.Load();
    ApplySettings(state.options);
    m_targets->Set(state.target);
    m_outputs->Set(state.outputForm);
    m_outputFolder->Restore(state.outputFolder, state.outputFollowsFiles);
    m_addFolder = state.addFolder;
    m_openDirDialog->setPath(state.browseFolder);
    if (!state.windowGeometry.isEmpty())
        restoreGeometry(state.windowGeometry);
}

void TMainForm::SaveState()
{
    TRememberedState state;
    state.options = CurrentSettings();
    state.target = m_targets->Current();
    state.outputForm = m_outputs->Current();
    state.outputFolder = m_outputFolder->Text();
    state.outputFollowsFiles = m_outputFolder->FollowsFiles();
    state.addFolder = m_addFolder;
    state.browseFolder = m_openDirDialog->Path();
    state.windowGeometry = saveGeometry();
    m_settingsStore.Save(state);
}

void TMainForm::TargetChanged()
{
    if (m_stopControl->Running())
        ShowBatchTitle();
    else
        setWindowTitle(TitleCaption());
    ShowHint(); // the hint's rate line follows the target
}

QString TMainForm::TitleCaption() const
{
    return CaptionWithTags(Caption, {m_targets->TitleTag(), TOutputChoice::TitleTag(m_outputs->Current())});
}

// ---- Input list and output folder

void TMainForm::btAddClick()
{
    m_dialogs->setOpenFolder(m_addFolder);
    const std::optional<QStringList> files = m_dialogs->OpenFiles(this, AddDialogFilters());
    if (!files || files->isEmpty())
        return;
    m_addFolder = QFileInfo(files->first()).absolutePath();
    AppendEntries(ui->InputList, EntriesListedAlone(*files));
    {
        const QSignalBlocker fromCode(ui->InputList);
        ui->InputList->setCurrentRow(0);
    }
    ui->btEncode->setEnabled(true);
    m_outputFolder->FollowFile(files->first());
}

void TMainForm::AddFolderClick()
{
    m_dialogs->setOpenFolder(m_addFolder);
    const std::optional<QString> folder = m_dialogs->OpenFolder(this, TInputListMenu::AddFolderCaption().remove(u'…'));
    if (!folder || folder->isEmpty())
        return;
    m_addFolder = *folder;
    ListFound(InputFilesFromNames({*folder}));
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
        // A step still waiting for its file's reading stays at its place, whichever entry is there now.
        if ((m_dosCommand->IsRunning() && row <= CurrentJob) || (m_waitingForFacts && row < CurrentJob))
            --CurrentJob;
    }
    ui->InputList->setCurrentRow(0);
    if (m_waitingForFacts && !selected.isEmpty())
        EncodeNext();
}

void TMainForm::btClearClick()
{
    // The running file's entry does not vanish from under it: clearing stops the batch.
    if (m_stopControl->Running()) {
        if (!m_stopping && !m_dialogs->Confirm(this, TUserDialogs::InformationCaption(), StopQuestion()))
            return;
        m_stopControl->KeepDisabledAfter();
        // A stop that ends the batch at once (no run under way) notes the entries itself.
        if (!m_stopping)
            RequestStop();
        for (int row = CurrentJob + 1; row < ui->InputList->count(); ++row)
            m_batch->NotReached(FileAt(ui->InputList, row));
    }
    {
        const QSignalBlocker fromCode(ui->InputList);
        ui->InputList->clear();
    }
    m_outputFolder->ForgetFollowed();
    ui->btEncode->setEnabled(false);
}

void TMainForm::WMDropFiles(const QList<QUrl>& urls)
{
    QStringList names;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            names << FileNameFromUrl(url);
    FoundInputs found = InputFilesFromNames(names);
    found.skipped.notLocal += int(urls.size() - names.size());
    ListFound(found);
}

void TMainForm::ListFound(const FoundInputs& found)
{
    ShowSkippedNames(found.skipped);
    for (const TInputEntry& entry : found.entries) {
        AppendEntries(ui->InputList, {entry});
        {
            const QSignalBlocker fromCode(ui->InputList);
            ui->InputList->setCurrentRow(0);
        }
        ui->btEncode->setEnabled(true);
        // A tree's outputs follow its top folder, so that they lie beside their inputs.
        const TInputEntry first = EntryAt(ui->InputList, 0);
        m_outputFolder->FollowFile(first.base.isEmpty() ? first.file : first.base);
    }
}

void TMainForm::ShowSkippedNames(const SkippedNames& skipped)
{
    // No name is passed over without a word; during a batch the next file takes the panel back.
    if (skipped.Total() > 0 || !m_stopControl->Running())
        ui->StatusBar->setPanelText(0, SkippedNamesLine(skipped));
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
    m_outputFolder->Choose(FromAnsi(TextAfter("/", path).isEmpty() ? path : path + '/'));
}

// ---- File information hint

void TMainForm::InputListClick()
{
    for (int i = ui->InputList->count() - 1; i >= 0; --i)
        if (ui->InputList->item(i)->isSelected())
            ShowFileInfo(FileAt(ui->InputList, i));
}

void TMainForm::ShowFileInfo(const QString& fileName)
{
    m_hintFile = fileName;
    m_hintFacts.reset();
    ShowHint();
    m_hintReader->Read(fileName);
}

void TMainForm::FileFactsRead(const QString& fileName, const TFileFacts& facts)
{
    if (fileName != m_hintFile)
        return;
    m_hintFacts = facts;
    m_factsCache->Store(fileName, facts);
    ShowHint();
}

void TMainForm::LoudnessMeasured(const QString& fileName)
{
    if (!fileName.isEmpty() && fileName == m_hintFile)
        ShowHint();
}

void TMainForm::TrackChosen(QListWidgetItem* item)
{
    TFileStateList::SetNote(item, TAudioTrackMenu::ChoiceNote(item));
    if (item == ui->InputList->currentItem())
        ShowHint();
}

void TMainForm::FactsKnown()
{
    // Any file read may be the one the waiting step needs, or the entry there now.
    if (m_waitingForFacts && !m_closing && !m_stopping)
        EncodeNext();
}

void TMainForm::ShowHint()
{
    if (m_hintFile.isEmpty())
        return;
    // The selected entry's own choice of track decides what the hint describes as encoded.
    const QListWidgetItem* entry = ui->InputList->currentItem();
    const std::optional<int> track =
        entry && EntryOf(entry).file == m_hintFile ? TAudioTrackMenu::ChosenTrack(entry) : std::nullopt;
    const std::optional<TFileFacts> facts =
        m_hintFacts ? std::optional<TFileFacts>(ForTrack(*m_hintFacts, track)) : std::nullopt;
    QString hint = facts ? FileFactsText(*facts) : tr("Reading the file...");
    // The target's rate and the loudness (measured in the background) only for what the encoder reads.
    if (facts && facts->Encodable()) {
        if (const QString rateChange = TargetRateChange(m_targets->Current(), facts->SampleRate());
            !rateChange.isEmpty())
            hint += QStringLiteral("\r\n") + rateChange;
        // The loudness is measured on the file's main track only: another track chosen goes unmeasured here.
        const bool mainTrack = !facts->media || facts->media->encodedStream == facts->media->mainStream;
        if (m_loudnessOption->IsOn() && mainTrack)
            hint += QStringLiteral("\r\n") + m_loudnessProbe->HintLine(m_hintFile);
        if (const QString rate = ChannelRateLine(CurrentSettings(), facts->Channels()); !rate.isEmpty())
            hint += QStringLiteral("\r\n") + rate;
    }
    ui->InputList->setToolTip(hint);
    if (QToolTip::isVisible() && ui->InputList->viewport()->underMouse())
        QToolTip::showText(QCursor::pos(), QString(hint).replace("\r\n", "\n"), ui->InputList->viewport(), QRect(),
                           HintHideTime);
}

// ---- Batch encoding

void TMainForm::btEncodeClick()
{
    // While a batch runs the button reads "Остановить".
    if (m_stopControl->Running()) {
        StopBatch();
        return;
    }
    if (!FileExists(EncoderPathIn(m_encoderFolder))) {
        m_dialogs->Message(this, QMessageBox::Information, TUserDialogs::InformationCaption(), MissingEncoderText());
        return;
    }
    if (ui->InputList->count() > 0 && !m_outputFolder->EnsureExists(*m_dialogs, this))
        return;
    CurrentJob = 0;
    m_batch->Start(ui->edOutput->text().isEmpty() ? QString() : OutputFolderFor(ui->edOutput->text(), QString()));
    ui->StatusBar->setPanelStyle(1, TStatusBar::psOwnerDraw);
    ui->ProgressBar->setParent(ui->StatusBar);
    ui->ProgressBar->setVisible(true);
    m_stopControl->BatchStarted();
    m_fileStates->StartBatch();
    EncodeNext();
}

void TMainForm::StopBatch()
{
    if (!m_stopControl->Running() || m_stopping)
        return;
    if (!m_dialogs->Confirm(this, TUserDialogs::InformationCaption(), StopQuestion()))
        return;
    // The batch may have ended while the question was open.
    if (m_stopControl->Running() && !m_stopping)
        RequestStop();
}

void TMainForm::RequestStop()
{
    m_stopping = true;
    m_stopControl->Stopping();
    m_terminateSent = m_dosCommand->Terminate(StopGrace);
    if (!m_dosCommand->IsRunning())
        EndStoppedBatch(TRunResult{TRunResult::Stopped, -1, 0, 0});
}

void TMainForm::EndStoppedBatch(const TRunResult& result)
{
    m_stopping = false;
    if (m_terminateSent) {
        m_batch->FinishStopped();
        // The encoder removes its own unfinished output; no other file is the window's to remove.
        m_fileStates->FinishRun(result.run, TFileState::Stopped);
    } else {
        // The file had ended by itself before the stop reached it.
        m_fileStates->FinishRun(result.run, m_batch->Finish(result));
    }
    // A file still being read for its step was not reached either.
    for (int row = CurrentJob + (m_waitingForFacts ? 0 : 1); row < ui->InputList->count(); ++row)
        m_batch->NotReached(FileAt(ui->InputList, row));
    m_fileStates->StopWaiting(0);
    m_batch->FinishStopped();
    CurrentJob = ui->InputList->count();
    EncodeNext();
}

void TMainForm::BuildCommandLine(std::optional<int> fileChannels)
{
    m_command = ComposeCommandLine(SettingsForChannels(CurrentSettings(), fileChannels), EncoderPathIn(m_encoderFolder));
    m_batch->AddNote(ApplyTarget(m_targets->Current(), m_command));
    EncoderCommand = m_command.Text;
}

void TMainForm::EncodeNext()
{
    // A report still waiting is the ended file's: the next file starts from 0 in the bar, the
    // percentage and the title alike.
    m_pendingProgress.reset();
    m_waitingForFacts = false;
    if (CurrentJob < ui->InputList->count()) {
        const TInputEntry entry = EntryAt(ui->InputList, CurrentJob);
        const QString& input = entry.file;
        const std::optional<TFileFacts> facts = m_factsCache->Find(input);
        const std::optional<TOutputPlan> plan = PlanOutputFor(m_outputs->Current(), facts);
        if (!plan || (m_channelRate->IsOn() && !facts)) {
            // Only the file's reading tells a film from music, and its channels: the step goes
            // on once it is read.
            m_waitingForFacts = true;
            ui->StatusBar->setPanelText(0, tr("Reading %1...").arg(input));
            m_factsCache->Request(input);
            return;
        }
        const QString output = OutputPathFor(ui->edOutput->text(), entry, CurrentJob, plan->extension);
        // The channels of the track that is encoded: the chosen one's, else the main one's.
        const std::optional<int> channels =
            m_channelRate->IsOn() ? std::optional<int>(ForTrack(*facts, entry.track).Channels()) : std::nullopt;
        BuildCommandLine(channels);
        AppendSwitches(m_command, TrackSwitches(entry.track) + plan->switches);
        AppendFileTail(m_command, input, output);
        EncoderCommand = m_command.Text;
        m_dosCommand->setCommandLine(ToAnsi(EncoderCommand));
        m_dosCommand->setProgram(m_command.Program);
        m_dosCommand->setArguments(m_command.Arguments);
        ui->StatusBar->setPanelText(0, QStringLiteral(">> ") + output);
        m_batch->Begin(input, output, PlainOutputPathFor(ui->edOutput->text(), entry, plan->extension));
        m_batch->NoteRate(ChannelRateLine(CurrentSettings(), channels));
        // The output folder itself was asked for when the batch started; a tree's folders below it are made here.
        if (const QString failure = MakeOutputFolderFor(output); !failure.isEmpty())
            m_batch->NoteLine(ToAnsi(failure));
        m_dosCommand->Execute();
        m_fileStates->BeginRun(CurrentJob, m_dosCommand->RunId());
        m_pendingProgress = ProgressReport{0, "0"};
        ShowProgress();
        return;
    }

    if (m_dosCommand->IsRunning())
        m_dosCommand->Stop();
    ui->ProgressBar->setValue(0);
    EndBatchFeedback();
    // A Stop or close question still open asks about a batch that is over.
    m_dialogs->CloseQuestion();
    ShowClosingMessage();
    ui->ProgressBar->setVisible(false);
    ui->StatusBar->setPanelText(0, QString());
    ui->StatusBar->setPanelText(2, QString());
}

void TMainForm::EndBatchFeedback()
{
    m_progressView->End(TitleCaption());
    m_stopControl->BatchEnded();
    m_fileStates->EndBatch();
    // Someone working in another window hears how it ended.
    if (!isActiveWindow())
        m_notifier->Notify(m_batch->ClosingMessage().section(u'\n', 0, 0),
                           tr("%1 of %2 files done.")
                               .arg(m_batch->Written())
                               .arg(m_batch->Files()));
}

void TMainForm::ShowClosingMessage()
{
    // A clean batch keeps its plain message; any other shows each file's output on request.
    const TBatchReport::Outcome outcome = m_batch->Result();
    const QMessageBox::Icon icon = outcome == TBatchReport::Outcome::Success   ? QMessageBox::NoIcon
                                   : outcome == TBatchReport::Outcome::Stopped ? QMessageBox::Information
                                                                               : QMessageBox::Warning;
    // Where the files went, whatever became of the others; a clean batch also gives the way there.
    m_dialogs->setNextInformative(m_batch->WrittenSummary());
    if (outcome == TBatchReport::Outcome::Success)
        m_dialogs->setNextFolder(m_batch->OutputFolder());
    // A batch that measured loudness names it in the details, also when it went cleanly.
    if (outcome != TBatchReport::Outcome::Success || m_batch->HasLoudness() || m_batch->HasRates())
        m_dialogs->setNextDetails(m_batch->Details());
    m_dialogs->Message(this, icon, TUserDialogs::InformationCaption(), m_batch->ClosingMessage());
}

void TMainForm::DosCommandTerminated(const TRunResult& result)
{
    // A run that was stopped and forgotten has no place in the batch any more.
    if (m_closing || result.kind == TRunResult::Stopped)
        return;
    if (!m_unfinishedLine.isEmpty())
        m_batch->NoteLine(std::exchange(m_unfinishedLine, QByteArray()));
    if (m_stopping) {
        EndStoppedBatch(result);
        return;
    }
    m_fileStates->FinishRun(result.run, m_batch->Finish(result));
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
    // Whole lines other than progress reports go to the file's log; the last one explains a
    // failure in the closing message.
    if (outputType == TOutputType::otEntireLine) {
        m_unfinishedLine.clear();
        if (!progress)
            m_batch->NoteLine(newLine);
    } else {
        m_unfinishedLine = progress ? QByteArray() : newLine;
    }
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
    m_percent = report->value;
    ShowBatchTitle();
}

void TMainForm::ShowBatchTitle()
{
    if (m_stopControl->Running())
        m_progressView->Show(TitleCaption(), CurrentJob + 1,
                             std::max<int>(CurrentJob + 1, ui->InputList->count()), m_percent);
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
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const QListWidgetItem* item = ui->InputList->itemAt(help->pos())) {
            QToolTip::showText(help->globalPos(), EntryToolTip(ui->InputList->row(item)), ui->InputList->viewport(),
                               ui->InputList->visualItemRect(item), HintHideTime);
            return true;
        }
        const QString hint = ui->InputList->toolTip();
        // An empty list says what it is for; a listed file without facts shows nothing.
        if (hint.isEmpty() && ui->InputList->count() == 0)
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), TOptionTips::ListTooltip(),
                               ui->InputList->viewport(), QRect(), HintHideTime);
        else if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), QString(hint).replace("\r\n", "\n"),
                               ui->InputList->viewport(), QRect(), HintHideTime);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString TMainForm::EntryToolTip(int row) const
{
    const QListWidgetItem* item = ui->InputList->item(row);
    const TInputEntry entry = EntryOf(item);
    QString text = entry.file;
    // The hint is the selected entry's: another entry of the same file may have another track.
    if (entry.file == m_hintFile && row == ui->InputList->currentRow() && !ui->InputList->toolTip().isEmpty())
        return text + u'\n' + QString(ui->InputList->toolTip()).replace("\r\n", "\n");
    if (const QString track = TAudioTrackMenu::ChoiceLine(item); !track.isEmpty())
        text += u'\n' + track;
    const std::optional<TFileFacts> facts = m_factsCache->Find(entry.file);
    const std::optional<int> channels =
        facts ? std::optional<int>(ForTrack(*facts, entry.track).Channels()) : std::nullopt;
    if (const QString rate = ChannelRateLine(CurrentSettings(), channels); !rate.isEmpty())
        text += u'\n' + rate;
    return text;
}

void TMainForm::WantFacts(const QStringList& files)
{
    // Read ahead only for what needs them: the rate by channels, and telling films from music.
    if (m_channelRate->IsOn() || m_outputs->Current() != TOutputForm::Ac3File)
        m_factsCache->Want(files);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A batch under way is work the user may not mean to throw away: the Stop question first.
    if (m_stopControl->Running() && !m_stopping &&
        !m_dialogs->Confirm(this, TUserDialogs::InformationCaption(), StopQuestion())) {
        event->ignore();
        return;
    }
    // The encoder is asked to end as Stop asks it, so that it removes its unfinished output,
    // and no further step of the queue follows.
    m_closing = true;
    SaveState();
    m_dosCommand->disconnect(this);
    m_dosCommand->Shutdown();
    QWidget::closeEvent(event);
}
