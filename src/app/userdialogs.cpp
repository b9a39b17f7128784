#include "app/userdialogs.h"

#include "util/nativenames.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QPushButton>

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

void TUserDialogs::Message(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    const TMessageExtras extras = TakeExtras();
    box.setInformativeText(extras.informative);
    if (!extras.details.isEmpty())
        box.setDetailedText(extras.details);
    const QAbstractButton* open =
        extras.folder.isEmpty() ? nullptr : box.addButton(OpenFolderCaption, QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    if (open && box.clickedButton() == open)
        QDesktopServices::openUrl(UrlFromFileName(extras.folder));
}

bool TUserDialogs::Confirm(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
