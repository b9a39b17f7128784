#include "app/audiotrackmenu.h"

#include "app/inputlistentries.h"
#include "app/inputlistmenu.h"
#include "engine/filefactscache.h"

#include <QActionGroup>
#include <QListWidget>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QPointer>

TAudioTrackMenu::TAudioTrackMenu(QListWidget* list, TInputListMenu* menu, TFileFactsCache* facts)
    : QObject(menu), m_list(list), m_facts(facts)
{
    connect(menu, &TInputListMenu::AboutToShow, this, [this](QMenu* shown, int row) {
        if (QListWidgetItem* item = m_list->item(row)) {
            shown->addSeparator();
            AddSubmenu(shown, item);
        }
    });
}

std::optional<int> TAudioTrackMenu::ChosenTrack(const QListWidgetItem* item)
{
    return item ? EntryOf(item).track : std::nullopt;
}

void TAudioTrackMenu::SetChosenTrack(QListWidgetItem* item, std::optional<int> track)
{
    SetEntryTrack(item, track);
}

QString TAudioTrackMenu::ChoiceNote(const QListWidgetItem* item)
{
    const std::optional<int> track = ChosenTrack(item);
    return track ? tr("audio track %1").arg(*track) : QString();
}

QString TAudioTrackMenu::ChoiceLine(const QListWidgetItem* item)
{
    const std::optional<int> track = ChosenTrack(item);
    return track ? tr("Audio track %1 is encoded (chosen in the entry's menu)").arg(*track) : QString();
}

QString TAudioTrackMenu::SubmenuCaption()
{
    return tr("Звуковая дорожка");
}

QString TAudioTrackMenu::ReadingCaption()
{
    return tr("Reading the file...");
}

void TAudioTrackMenu::AddSubmenu(QMenu* menu, QListWidgetItem* item)
{
    QMenu* submenu = menu->addMenu(SubmenuCaption());
    submenu->setObjectName(QStringLiteral("AudioTrackMenu"));
    submenu->setToolTipsVisible(true);
    submenu->menuAction()->setToolTip(tr("Которую из звуковых дорожек файла кодировать."));
    const QString fileName = EntryOf(item).file;
    const std::optional<TFileFacts> facts = m_facts->Find(fileName);
    Fill(submenu, item, facts);
    if (facts)
        return;
    // The streams take their place as soon as the file has been read; the entry is found
    // again by its place in the list, which may have changed meanwhile.
    const QPersistentModelIndex entry(m_list->model()->index(m_list->row(item), 0));
    const QPointer<QMenu> open(submenu);
    connect(m_facts, &TFileFactsCache::Known, submenu, [this, open, entry, fileName](const QString& known) {
        if (known != fileName || !open || !entry.isValid())
            return;
        QListWidgetItem* same = m_list->item(entry.row());
        if (same && EntryOf(same).file == fileName)
            Fill(open, same, m_facts->Find(fileName));
    });
    m_facts->Request(fileName);
}

void TAudioTrackMenu::Fill(QMenu* submenu, QListWidgetItem* item, const std::optional<TFileFacts>& facts)
{
    submenu->clear();
    if (!facts) {
        submenu->addAction(ReadingCaption())->setEnabled(false);
        return;
    }
    const std::vector<AudioStreamFacts>& streams = facts->AudioStreams();
    if (streams.empty()) {
        QAction* none = submenu->addAction(facts->wav ? tr("A WAV file holds one audio track")
                                                      : tr("No audio track of the file can be read"));
        none->setEnabled(false);
        return;
    }
    const int main = facts->media->mainStream;
    const int chosen = ChosenTrack(item).value_or(main);
    auto* group = new QActionGroup(submenu);
    for (const AudioStreamFacts& stream : streams) {
        QAction* action = submenu->addAction(AudioStreamText(stream));
        action->setCheckable(true);
        action->setChecked(stream.index == chosen);
        action->setToolTip(stream.index == main
                               ? tr("The file's main audio track: the one encoded unless another is chosen.")
                               : tr("Encode this track (-track %1) in place of the file's main one.").arg(stream.index));
        group->addAction(action);
        const int index = stream.index;
        // The entry is looked up when the item is triggered: the menu may outlive a removal.
        const QPersistentModelIndex entry(m_list->model()->index(m_list->row(item), 0));
        connect(action, &QAction::triggered, this, [this, entry, index] {
            if (!entry.isValid())
                return;
            QListWidgetItem* target = m_list->item(entry.row());
            SetChosenTrack(target, index);
            emit Chosen(target);
        });
    }
}
