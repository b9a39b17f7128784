#pragma once
#include <QObject>
#include <QString>
#include <optional>

class QListWidget;
class QListWidgetItem;
class QMenu;
class TFileFactsCache;
class TInputListMenu;
struct TFileFacts;

// The entry's choice among a film's audio tracks: the list menu's "Звуковая дорожка" submenu,
// one item per audio stream once the file has been read in the background. The choice stays
// in the entry (TInputEntry::track) and is passed as -track; without one the encoder takes the
// file's main track.
class TAudioTrackMenu : public QObject
{
    Q_OBJECT

public:
    TAudioTrackMenu(QListWidget* list, TInputListMenu* menu, TFileFactsCache* facts);

    // The stream chosen for the entry (its number as -track takes it), or none.
    static std::optional<int> ChosenTrack(const QListWidgetItem* item);
    static void SetChosenTrack(QListWidgetItem* item, std::optional<int> track);
    // The entry's state line for its choice ("audio track 2"); empty without one.
    static QString ChoiceNote(const QListWidgetItem* item);
    // The line the entry's hover text gives for its choice; empty without one.
    static QString ChoiceLine(const QListWidgetItem* item);

    static QString SubmenuCaption();
    static QString ReadingCaption();

signals:
    // The entry's track was chosen from the menu.
    void Chosen(QListWidgetItem* item);

private:
    void AddSubmenu(QMenu* menu, QListWidgetItem* item);
    void Fill(QMenu* submenu, QListWidgetItem* item, const std::optional<TFileFacts>& facts);

    QListWidget* m_list;
    TFileFactsCache* m_facts;
};
