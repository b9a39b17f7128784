#pragma once
#include "engine/hintreader.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// The channels of the listed files, read off the GUI thread one file after another, so that
// each file's rate by channels is known when its turn comes.
class TChannelCounts : public QObject
{
    Q_OBJECT

public:
    explicit TChannelCounts(THintReader::ReadFunction read = ReadFileFacts, QObject* parent = nullptr);

    void SetReadFunction(THintReader::ReadFunction read);

    // Reads the files in the background, after those already asked for; a file read before is
    // read again, as it may have changed.
    void Want(const QStringList& files);
    // The file's channels as last read: 0 when it was read and told none, nothing when it has
    // not been read yet.
    std::optional<int> Known(const QString& file) const;
    // The count, read here and now when it is not known yet. Only a regular file is opened,
    // so a pipe never holds the caller; still, call it only when the file's turn has come.
    int ReadNow(const QString& file);

    // The channels the encoder will read from the file: 0 when it cannot read it.
    static int ChannelsOf(const TFileFacts& facts);

signals:
    void Read(const QString& file);

private:
    void ReadNext();
    void Ready(const QString& file, const TFileFacts& facts);

    THintReader::ReadFunction m_read;
    THintReader* m_reader;
    QStringList m_waiting;
    QString m_reading; // empty when no read is under way
    QHash<QString, int> m_known;
};
