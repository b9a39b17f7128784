#pragma once
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class QWidget;

// What a message may carry besides its text; each is for the next message only.
struct TMessageExtras
{
    QString informative; // a second text below the first
    QString details;     // behind "Show Details…", as selectable text
    QString folder;      // an "Open Folder" button that shows this folder in the file manager
};

// The window's modal dialogs, behind one seam so tests can answer them without a modal loop.
class TUserDialogs
{
    Q_DECLARE_TR_FUNCTIONS(TUserDialogs)

public:
    static QString OpenFolderCaption() { return tr("Open Folder"); }
    // The title of the window's messages and questions.
    static QString InformationCaption() { return tr("Information"); }
    static QString NoFileManagerText(const QString& folder)
    {
        return tr("No file manager could be started to show %1.").arg(folder);
    }

    virtual ~TUserDialogs() = default;

    // The files chosen in a file-open dialog; nullopt when the user cancels.
    virtual std::optional<QStringList> OpenFiles(QWidget* parent, const QString& filter);
    // The folder chosen in a folder dialog that starts in the open folder; nullopt when the
    // user cancels.
    virtual std::optional<QString> OpenFolder(QWidget* parent, const QString& caption);
    // A modal message box with one OK button, and whatever extras were set for it.
    virtual void Message(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text);
    // A Yes/No question; true for Yes. No is the default button.
    virtual bool Confirm(QWidget* parent, const QString& caption, const QString& text);
    // What the open question asked about is over: it closes as if answered No.
    virtual void CloseQuestion();

    // The folder the file-open dialog shows first.
    void setOpenFolder(const QString& folder) { m_openFolder = folder; }
    void setNextDetails(const QString& details) { m_next.details = details; }
    void setNextInformative(const QString& text) { m_next.informative = text; }
    void setNextFolder(const QString& folder) { m_next.folder = folder; }

protected:
    // Shows the folder in the desktop's file manager; false when none could.
    virtual bool ShowInFileManager(const QString& folder);
    // The extras of the message being shown; the next one has none unless set again.
    TMessageExtras TakeExtras() { return std::exchange(m_next, TMessageExtras()); }

    QString m_openFolder;

private:
    TMessageExtras m_next;
    QPointer<QMessageBox> m_question;
};
