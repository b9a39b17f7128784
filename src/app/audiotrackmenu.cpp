#include "app/audiotrackmenu.h"

#include "app/listmenu.h"
#include "engine/filefactscache.h"

#include <QActionGroup>
#include <QListWidget>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QPointer>

namespace {

constexpr int TrackRole = Qt::UserRole + 3;

} // namespace

TAudioTrackMenu::TAudioTrackMenu(TListMenu* menu, TFileFactsCache* facts)
    : QObject(menu), m_facts(facts)
{
    connect(menu, &TListMenu::AboutToShow, this, [this](QMenu* shown, QListWidgetItem* item) {
        if (item)
            AddSubmenu(shown, item);
    });
}

std::optional<int> TAudioTrackMenu::ChosenTrack(const QListWidgetItem* item)
{
    const QVariant track = item ? item->data(TrackRole) : QVariant();
    return track.isValid() ? std::optional<int>(track.toInt()) : std::nullopt;
}

void TAudioTrackMenu::SetChosenTrack(QListWidgetItem* item, std::optional<int> track)
{
    item->setData(TrackRole, track ? QVariant(*track) : QVariant());
}

QString TAudioTrackMenu::ChoiceNote(const QListWidgetItem* item)
{
    const std::optional<int> track = ChosenTrack(item);
    return track ? tr("audio track %1").arg(*track) : QString();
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
    const QString fileName = item->text();
    const std::optional<TFileFacts> facts = m_facts->Find(fileName);
    Fill(submenu, item, facts);
    if (facts)
        return;
    // The streams take their place as soon as the file has been read; the entry is found
    // again by its place in the list, which may have changed meanwhile.
    const QPersistentModelIndex entry(item->listWidget()->model()->index(item->listWidget()->row(item), 0));
    QListWidget* list = item->listWidget();
    const QPointer<QMenu> open(submenu);
    connect(m_facts, &TFileFactsCache::Known, submenu, [this, open, entry, list, fileName](const QString& known) {
        if (known != fileName || !open || !entry.isValid())
            return;
        QListWidgetItem* same = list->item(entry.row());
        if (same && same->text() == fileName)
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
        QListWidget* list = item->listWidget();
        const QPersistentModelIndex entry(list->model()->index(list->row(item), 0));
        connect(action, &QAction::triggered, this, [this, list, entry, index] {
            if (!entry.isValid())
                return;
            QListWidgetItem* target = list->item(entry.row());
            SetChosenTrack(target, index);
            emit Chosen(target);
        });
    }
}
