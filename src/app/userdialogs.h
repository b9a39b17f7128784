#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// The window's modal dialogs, behind one seam so tests can answer them without a modal loop.
class TUserDialogs
{
public:
    virtual ~TUserDialogs() = default;

    // The files chosen in a file-open dialog; nullopt when the user cancels.
    virtual std::optional<QStringList> OpenFiles(QWidget* parent, const QString& filter);
    // A modal message box with one OK button.
    virtual void Message(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text);
    // The same with a "Show Details…" button that unfolds details as selectable text.
    virtual void MessageWithDetails(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                    const QString& text, const QString& details);
    // A Yes/No question; true for Yes. No is the default button.
    virtual bool Confirm(QWidget* parent, const QString& caption, const QString& text);

    // The folder the file-open dialog shows first.
    void setOpenFolder(const QString& folder) { m_openFolder = folder; }

protected:
    QString m_openFolder;
};
