#include "app/inputlistmenu.h"

#include <QListWidget>
#include <QMenu>

TInputListMenu::TInputListMenu(QListWidget* list) : QObject(list), m_list(list)
{
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &TInputListMenu::ShowAt);
}

void TInputListMenu::ShowAt(const QPoint& pos)
{
    auto* menu = new QMenu(m_list);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("InputListMenu"));
    menu->setToolTipsVisible(true);
    QAction* addFolder = menu->addAction(AddFolderCaption(), this, &TInputListMenu::AddFolder);
    addFolder->setObjectName(QStringLiteral("AddFolderAction"));
    addFolder->setToolTip(AddFolderToolTip());
    // A list's menu request comes in its viewport's coordinates. The menu key opens it where
    // no entry may lie: then it is the selected entry's.
    const QListWidgetItem* item = m_list->itemAt(pos);
    if (!item && m_list->currentItem() && m_list->currentItem()->isSelected())
        item = m_list->currentItem();
    emit AboutToShow(menu, item ? m_list->row(item) : -1);
    menu->popup(m_list->viewport()->mapToGlobal(pos));
}
