#include "dialogs/OpenDirDialog.h"

#include "util/codepage.h"

#include <QDir>
#include <QFileDialog>
#include <QScopeGuard>

TOpenDirDialog::TOpenDirDialog(QWidget* owner)
    : QObject(owner)
    , m_owner(owner)
{
}

void TOpenDirDialog::setOptions(TOpenDirOptions options)
{
    m_options = options;
    if (options & odShowDir)
        m_flags |= bfReturnOnlyFsDirs;
    if (options & odShowComputer)
        m_flags |= bfBrowseForComputer;
    if (options & odShowPrinter)
        m_flags |= bfBrowseForPrinter;
    if (options & odShowFiles)
        m_flags |= bfIncludeFiles;
}

void TOpenDirDialog::setOptionsEx(TOpenDirOptionsEx options)
{
    if (options == m_optionsEx)
        return;
    m_optionsEx = options;
    m_flags |= bfNewDialogStyle | bfEditBox;
}

bool TOpenDirDialog::Execute()
{
    // The owner may close during the modal loop and take the dialog, and us, with it.
    const QPointer<TOpenDirDialog> self(this);
    QString lastSelection;
    const QPointer<QFileDialog> dialog = new QFileDialog(m_owner, FromAnsi(m_title));
    const auto release = qScopeGuard([&dialog] { delete dialog.data(); });

    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, !(m_flags & bfIncludeFiles));
    if (!m_path.isEmpty())
        dialog->setDirectory(FromAnsi(m_path));
    m_handle = dialog;

    // The selection is the highlighted entry, or the folder shown when none is.
    auto selectionChanged = [this, dialog, &lastSelection](const QString& path) {
        const QString selection = path.isEmpty() ? dialog->directory().absolutePath() : path;
        if (selection == lastSelection || !OnChange)
            return;
        lastSelection = selection;
        OnChange(*this, ToAnsi(selection));
    };
    connect(dialog, &QFileDialog::currentChanged, this, selectionChanged);
    connect(dialog, &QFileDialog::directoryEntered, this, selectionChanged);

    if (OnCreate)
        OnCreate(*this);
    const bool confirmed = dialog->exec() == QDialog::Accepted;
    if (!self || !dialog || !confirmed)
        return false;
    m_path = ToAnsi(QDir::cleanPath(dialog->selectedFiles().value(0)));
    return true;
}
