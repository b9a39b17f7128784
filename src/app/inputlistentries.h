#pragma once
#include "engine/inputentry.h"

#include <QList>
#include <QString>
#include <QStringList>

class QListWidget;
class QListWidgetItem;

// The input list's items and the entries they stand for. An item shows its entry's path below
// the folder it was listed from (the name alone for a file listed alone), keeps the entry in
// its data and the whole path as its tooltip. An item put in without an entry stands for the
// file its text names.

void AppendEntries(QListWidget* list, const QList<TInputEntry>& entries);
TInputEntry EntryOf(const QListWidgetItem* item);
// The entry's choice of audio track (none: the file's main one).
void SetEntryTrack(QListWidgetItem* item, std::optional<int> track);
TInputEntry EntryAt(const QListWidget* list, int row);
QString FileAt(const QListWidget* list, int row);
// Every listed file, in list order.
QStringList ListedFiles(const QListWidget* list);
