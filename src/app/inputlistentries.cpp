#include "app/inputlistentries.h"

#include <QListWidget>

namespace {

// Beside the state roles of the file state list.
constexpr int FileRole = Qt::UserRole + 10;
constexpr int BaseRole = Qt::UserRole + 11;
constexpr int TrackRole = Qt::UserRole + 12;

std::optional<int> TrackOf(const QListWidgetItem* item)
{
    const QVariant track = item->data(TrackRole);
    return track.isValid() ? std::optional<int>(track.toInt()) : std::nullopt;
}

} // namespace

void AppendEntries(QListWidget* list, const QList<TInputEntry>& entries)
{
    for (const TInputEntry& entry : entries) {
        auto item = std::make_unique<QListWidgetItem>(entry.RelativePath());
        item->setData(FileRole, entry.file);
        item->setData(BaseRole, entry.base);
        SetEntryTrack(item.get(), entry.track);
        item->setToolTip(entry.file);
        list->addItem(item.release()); // the list owns it now
    }
}

TInputEntry EntryOf(const QListWidgetItem* item)
{
    if (!item)
        return {};
    const QVariant file = item->data(FileRole);
    if (!file.isValid())
        return {item->text(), QString(), TrackOf(item)};
    return {file.toString(), item->data(BaseRole).toString(), TrackOf(item)};
}

void SetEntryTrack(QListWidgetItem* item, std::optional<int> track)
{
    item->setData(TrackRole, track ? QVariant(*track) : QVariant());
}

TInputEntry EntryAt(const QListWidget* list, int row)
{
    return EntryOf(list->item(row));
}

QString FileAt(const QListWidget* list, int row)
{
    return EntryAt(list, row).file;
}

QStringList ListedFiles(const QListWidget* list)
{
    QStringList files;
    for (int row = 0; row < list->count(); ++row)
        files << FileAt(list, row);
    return files;
}
