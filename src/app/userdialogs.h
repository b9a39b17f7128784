#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class QWidget;

// The window's modal dialogs, behind one seam so tests can answer them without a modal loop.
class TUserDialogs
{
public:
    virtual ~TUserDialogs() = default;

    // The files chosen in a file-open dialog; nullopt when the user cancels.
    virtual std::optional<QStringList> OpenFiles(QWidget* parent, const QString& filter);
    // A modal message box with one OK button; with details set, a "Show Details…" button
    // unfolds them as selectable text.
    virtual void Message(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text);
    // A Yes/No question; true for Yes. No is the default button.
    virtual bool Confirm(QWidget* parent, const QString& caption, const QString& text);

    // The folder the file-open dialog shows first.
    void setOpenFolder(const QString& folder) { m_openFolder = folder; }
    // Details for the next message only.
    void setNextDetails(const QString& details) { m_nextDetails = details; }

protected:
    // The details of the message being shown; the next one has none unless set again.
    QString TakeDetails() { return std::exchange(m_nextDetails, QString()); }

    QString m_openFolder;

private:
    QString m_nextDetails;
};
