#include "app/outputfolderfield.h"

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
    // Typing, even back to the same text, is compared by what shows.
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
