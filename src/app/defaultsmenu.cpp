#include "app/defaultsmenu.h"

#include <QMenu>
#include <QTabWidget>

TDefaultsMenu::TDefaultsMenu(QTabWidget* pages, std::function<void()> restoreDefaults)
    : QObject(pages), m_restoreDefaults(std::move(restoreDefaults))
{
    // A right click on a label, a group box or a pick list travels up to its page.
    for (int i = 0; i < pages->count(); ++i) {
        QWidget* page = pages->widget(i);
        page->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(page, &QWidget::customContextMenuRequested, this,
                [this, page](const QPoint& pos) { ShowAt(page, pos); });
    }
}

void TDefaultsMenu::ShowAt(QWidget* page, const QPoint& pos)
{
    auto* menu = new QMenu(page);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("DefaultsMenu"));
    menu->addAction(Caption, this, [this] { m_restoreDefaults(); });
    menu->popup(page->mapToGlobal(pos));
}
