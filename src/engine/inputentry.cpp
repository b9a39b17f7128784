#include "engine/inputentry.h"

#include "util/filenames.h"

namespace {

// A part that is empty, "." or ".." would put the output somewhere else than below its folder.
bool StaysBelow(const QString& relative)
{
    const QStringList parts = relative.split(u'/');
    for (const QString& part : parts)
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

} // namespace

QString TInputEntry::RelativePath() const
{
    if (base.isEmpty() || !base.endsWith(u'/') || !file.startsWith(base))
        return ExtractFileName(file);
    const QString relative = file.mid(base.size());
    return StaysBelow(relative) ? relative : ExtractFileName(file);
}

QString TInputEntry::RelativeFolder() const
{
    const QString relative = RelativePath();
    return relative.left(relative.lastIndexOf(u'/') + 1);
}

QList<TInputEntry> EntriesListedAlone(const QStringList& files)
{
    QList<TInputEntry> entries;
    entries.reserve(files.size());
    for (const QString& file : files)
        entries.append({file, QString()});
    return entries;
}

QStringList FilesOf(const QList<TInputEntry>& entries)
{
    QStringList files;
    files.reserve(entries.size());
    for (const TInputEntry& entry : entries)
        files << entry.file;
    return files;
}
