#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// One entry of the input list: the file, the folder the user listed it from, so that its
// output keeps the file's place in that folder's tree, and the audio track chosen for it.
struct TInputEntry
{
    TInputEntry() = default;
    TInputEntry(QString file, QString base, std::optional<int> track = std::nullopt)
        : file(std::move(file)), base(std::move(base)), track(track)
    {
    }

    QString file; // the full path
    QString base; // the top of its tree, ending in '/'; empty for a file listed alone
    // The audio stream to encode, its number as -track takes it; none: the file's main one.
    std::optional<int> track;

    // The file's path below its base ("A/Disc 1/01 Intro.flac"); the name alone for a file
    // listed alone, and for any path that would climb out of the base or start anew.
    QString RelativePath() const;
    // The folders of RelativePath(), ending in '/' ("A/Disc 1/"); empty when there are none.
    QString RelativeFolder() const;

    bool operator==(const TInputEntry&) const = default;
};

// Each file as an entry of its own, without a base.
QList<TInputEntry> EntriesListedAlone(const QStringList& files);
// The entries' files, in order.
QStringList FilesOf(const QList<TInputEntry>& entries);
