#include "app/inputlistentries.h"

#include <QListWidget>

namespace {

// Beside the state roles of the file state list.
constexpr int FileRole = Qt::UserRole + 10;
constexpr int BaseRole = Qt::UserRole + 11;

} // namespace

void AppendEntries(QListWidget* list, const QList<TInputEntry>& entries)
{
    for (const TInputEntry& entry : entries) {
        auto item = std::make_unique<QListWidgetItem>(entry.RelativePath());
        item->setData(FileRole, entry.file);
        item->setData(BaseRole, entry.base);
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
        return {item->text(), QString()};
    return {file.toString(), item->data(BaseRole).toString()};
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
