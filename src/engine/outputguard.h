#pragma once
#include <QDateTime>
#include <QString>

// Notes an output file before the encoder writes it, so that the unfinished output of a
// stopped run can be taken away without touching a file the run never changed.
class TOutputGuard
{
public:
    void Watch(const QString& path);
    // Removes the watched file when the run created or changed it; true when one was removed.
    bool RemovePartial();
    QString Path() const { return m_path; }

private:
    QString m_path;
    bool m_existed = false;
    qint64 m_size = -1;
    QDateTime m_modified;
};
