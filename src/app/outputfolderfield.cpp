#include "app/outputfolderfield.h"

#include "app/userdialogs.h"
#include "engine/outputpath.h"
#include "util/filenames.h"

#include <QLineEdit>

TOutputFolderField::TOutputFolderField(QLineEdit* field)
    : QObject(field), m_field(field)
{
}

QString TOutputFolderField::Text() const
{
    return m_field->text();
}

bool TOutputFolderField::FollowsFiles() const
{
    // What the program filled in counts as its own for as long as the field still shows it.
    return !m_filled.isEmpty() && m_field->text() == m_filled;
}

void TOutputFolderField::FollowFile(const QString& path)
{
    if (!m_field->text().isEmpty() && !FollowsFiles())
        return;
    m_filled = ExtractFilePath(path);
    m_field->setText(m_filled);
}

void TOutputFolderField::Choose(const QString& folder)
{
    m_filled.clear();
    m_field->setText(folder);
}

void TOutputFolderField::ForgetFollowed()
{
    if (FollowsFiles())
        m_field->clear();
    m_filled.clear();
}

void TOutputFolderField::Restore(const QString& folder, bool followsFiles)
{
    Choose(folder);
    if (followsFiles)
        m_filled = folder;
}

bool TOutputFolderField::EnsureExists(TUserDialogs& dialogs, QWidget* parent) const
{
    // An empty field puts each output beside its input.
    if (Text().isEmpty())
        return true;
    const QString folder = OutputFolderFor(Text(), QString());
    if (IsFolder(folder))
        return true;
    if (!dialogs.Confirm(parent, TUserDialogs::InformationCaption(),
                         tr("The output folder %1 does not exist.\n\nCreate it?").arg(folder)))
        return false;
    const QString failure = MakeFolders(folder);
    if (failure.isEmpty())
        return true;
    dialogs.Message(parent, QMessageBox::Warning, TUserDialogs::InformationCaption(),
                    tr("Cannot create the output folder %1:\n%2").arg(folder, failure));
    return false;
}
