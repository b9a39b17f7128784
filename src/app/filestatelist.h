#pragma once
#include "engine/filestate.h"

#include <QIcon>
#include <QObject>
#include <array>

class QListWidget;
class QListWidgetItem;

// Shows each listed file's place in the batch as an icon and as the item's accessible
// description; the item's text stays the path. Entries added while a batch runs wait too.
class TFileStateList : public QObject
{
    Q_OBJECT

public:
    explicit TFileStateList(QListWidget* list);

    // A batch starts: every entry waits.
    void StartBatch();
    // The batch is over: later entries get no state until the next batch.
    void EndBatch();

    // The entry at row begins its run; the run id finds it again however the list changes.
    void BeginRun(int row, quint64 run);
    // The run's entry, wherever it is now, gets its final state; nothing when it was removed.
    void FinishRun(quint64 run, TFileState state);
    // Every entry from row on that still waits.
    void StopWaiting(int fromRow);

    // What else the entry's description says after its state ("audio track 2").
    static void SetNote(QListWidgetItem* item, const QString& note);

    static TFileState State(const QListWidgetItem* item);
    static QIcon Icon(TFileState state);

private:
    void Set(QListWidgetItem* item, TFileState state);
    void MarkAdded(int first, int last);

    QListWidget* m_list;
    bool m_batch = false;
    std::array<QIcon, 7> m_icons; // made when first needed, one per state
};
