#include "engine/outputguard.h"

#include <QFile>
#include <QFileInfo>

void TOutputGuard::Watch(const QString& path)
{
    const QFileInfo info(path);
    m_path = path;
    m_existed = info.isFile();
    m_size = m_existed ? info.size() : -1;
    m_modified = m_existed ? info.lastModified() : QDateTime();
}

bool TOutputGuard::RemovePartial()
{
    if (m_path.isEmpty())
        return false;
    const QFileInfo info(m_path);
    const bool touched = info.isFile() && (!m_existed || info.size() != m_size || info.lastModified() != m_modified);
    const bool removed = touched && QFile::remove(m_path);
    m_path.clear();
    return removed;
}
