#pragma once
#include <QObject>
#include <QString>

class QLineEdit;
class QWidget;
class TUserDialogs;

// The output folder field: the program fills it from the first listed file only while it is
// empty or still shows what the program itself put there; a folder the user typed or browsed
// to stays until the user changes it.
class TOutputFolderField : public QObject
{
    Q_OBJECT

public:
    explicit TOutputFolderField(QLineEdit* field);

    QString Text() const;
    // The folder part of a listed file, unless the user's own folder is on show.
    void FollowFile(const QString& path);
    // The user's choice (the folder browser, the remembered folder): it stays.
    void Choose(const QString& folder);
    // The list was cleared: what the program put there goes with it.
    void ForgetFollowed();
    // True when the field shows what the program filled in from a file.
    bool FollowsFiles() const;
    // As the last session left it.
    void Restore(const QString& folder, bool followsFiles);
    // Before a batch: a folder that is not there is created (with its parents) when the user
    // says so. False when the batch is not to start: the user said No, or it could not be made.
    bool EnsureExists(TUserDialogs& dialogs, QWidget* parent) const;

private:
    QLineEdit* m_field;
    QString m_filled; // what the program last put there; empty when the user chose
};
