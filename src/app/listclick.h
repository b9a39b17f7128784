#pragma once
#include <QObject>

class QListWidget;

// The click event of a list as the user makes it: every click on an entry, the selected one
// too, and every move of the selection by the keys. A selection set from code with the list's
// signals blocked raises nothing. Owned by the list.
class TListClick : public QObject
{
    Q_OBJECT

public:
    explicit TListClick(QListWidget* list);

signals:
    void Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* m_list;
    // Compared by address only: events still reach the filter while the list is being
    // destroyed, when asking it for its viewport is no longer valid.
    const QObject* m_viewport;
    bool m_pressed = false;
    bool m_selectionMovedWhilePressed = false;
};
