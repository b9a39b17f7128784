#pragma once
#include "engine/hintreader.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

// The facts of listed files as far as they have been read, for what the window decides
// without opening a file on its own thread: a film's audio tracks, whether a file is a film
// at all. Files are read in the background, each once however often it is asked for.
class TFileFactsCache : public QObject
{
    Q_OBJECT

public:
    explicit TFileFactsCache(THintReader::ReadFunction read = ReadFileFacts, QObject* parent = nullptr);

    // The file's facts, or nothing while they are not known.
    std::optional<TFileFacts> Find(const QString& fileName) const;
    // Facts read elsewhere (the list's hint): the latest reading counts.
    void Store(const QString& fileName, const TFileFacts& facts);
    // Starts reading a file whose facts are not known and not being read.
    void Request(const QString& fileName);
    void SetReadFunction(THintReader::ReadFunction read) { m_reader->SetReadFunction(std::move(read)); }

signals:
    // The file's facts are known now, or known anew.
    void Known(const QString& fileName);

private:
    THintReader* m_reader;
    QHash<QString, TFileFacts> m_known;
    QSet<QString> m_reading;
};
