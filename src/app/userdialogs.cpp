#include "app/userdialogs.h"

#include "util/nativenames.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QPushButton>

namespace {

constexpr int InformativeWidth = 420;

} // namespace

std::optional<QStringList> TUserDialogs::OpenFiles(QWidget* parent, const QString& filter)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(filter);
    if (!m_openFolder.isEmpty())
        dialog.setDirectory(m_openFolder);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFiles();
}

std::optional<QString> TUserDialogs::OpenFolder(QWidget* parent, const QString& caption)
{
    QFileDialog dialog(parent, caption);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!m_openFolder.isEmpty())
        dialog.setDirectory(m_openFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

void TUserDialogs::Message(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    const TMessageExtras extras = TakeExtras();
    box.setInformativeText(extras.informative);
    // Room for a folder's path on one line; a narrow box breaks it at every '/'.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()); grid && !extras.informative.isEmpty())
        grid->addItem(new QSpacerItem(InformativeWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(),
                      0, 1, grid->columnCount());
    if (!extras.details.isEmpty())
        box.setDetailedText(extras.details);
    const QAbstractButton* open =
        extras.folder.isEmpty() ? nullptr : box.addButton(OpenFolderCaption(), QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    if (open && box.clickedButton() == open && !ShowInFileManager(extras.folder))
        Message(parent, QMessageBox::Warning, caption, NoFileManagerText(extras.folder));
}

bool TUserDialogs::ShowInFileManager(const QString& folder)
{
    return QDesktopServices::openUrl(UrlFromFileName(folder));
}

bool TUserDialogs::Confirm(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    m_question = &box;
    return box.exec() == QMessageBox::Yes;
}

void TUserDialogs::CloseQuestion()
{
    if (m_question)
        m_question->done(QMessageBox::No);
}
