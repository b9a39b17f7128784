#pragma once
#include "engine/hintreader.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The facts of listed files as far as they have been read, for what the window decides
// without opening a file on its own thread: a film's audio tracks, whether a file is a film
// at all, the channels its rate is chosen by. A file asked for is read at once; files wanted
// are read one after another in the background, so a long list never starts a thread per file.
class TFileFactsCache : public QObject
{
    Q_OBJECT

public:
    explicit TFileFactsCache(THintReader::ReadFunction read = ReadFileFacts, QObject* parent = nullptr);

    // The file's facts, or nothing while they are not known.
    std::optional<TFileFacts> Find(const QString& fileName) const;
    // Facts read elsewhere (the list's hint): the latest reading counts.
    void Store(const QString& fileName, const TFileFacts& facts);
    // Starts reading a file whose facts are not known and not being read, ahead of the files
    // wanted in the background.
    void Request(const QString& fileName);
    // Reads the files in the background, after those wanted before; a file read before is read
    // again, as it may have changed (its facts as last read count until then).
    void Want(const QStringList& fileNames);
    void SetReadFunction(THintReader::ReadFunction read) { m_reader->SetReadFunction(std::move(read)); }

signals:
    // The file's facts are known now, or known anew.
    void Known(const QString& fileName);

private:
    void Read(const QString& fileName);
    void ReadNextWanted();

    THintReader* m_reader;
    QHash<QString, TFileFacts> m_known;
    QSet<QString> m_reading;
    QStringList m_wanted;
    QString m_readingWanted; // the wanted file being read; empty when none is
};
