#include "app/listmenu.h"

#include <QListWidget>
#include <QMenu>

TListMenu::TListMenu(QListWidget* list)
    : QObject(list), m_list(list)
{
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &TListMenu::ShowAt);
}

void TListMenu::ShowAt(const QPoint& pos)
{
    // The menu key opens it where no entry may lie: then it is the selected entry's.
    QListWidgetItem* item = m_list->itemAt(pos);
    if (!item && m_list->currentItem() && m_list->currentItem()->isSelected())
        item = m_list->currentItem();
    auto* menu = new QMenu(m_list);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("ListMenu"));
    menu->setToolTipsVisible(true);
    emit AboutToShow(menu, item);
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(m_list->viewport()->mapToGlobal(pos));
}
