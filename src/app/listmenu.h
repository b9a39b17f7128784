#pragma once
#include <QObject>

class QListWidget;
class QListWidgetItem;
class QMenu;
class QPoint;

// The input list's context menu, offered by a right click or the menu key. What it holds is
// added by those who serve the entries (AboutToShow); a menu left empty is not shown.
// Owned by the list.
class TListMenu : public QObject
{
    Q_OBJECT

public:
    explicit TListMenu(QListWidget* list);

signals:
    // `item` is the entry the menu is for: the one under the pointer, else none.
    void AboutToShow(QMenu* menu, QListWidgetItem* item);

private:
    void ShowAt(const QPoint& pos);

    QListWidget* m_list;
};
