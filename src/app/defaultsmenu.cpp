#include "app/defaultsmenu.h"

#include "app/outputchoice.h"
#include "app/targetchoice.h"

#include <QComboBox>
#include <QMenu>
#include <QTabWidget>

TDefaultsMenu::TDefaultsMenu(QTabWidget* pages, std::function<void()> restoreDefaults, TTargetChoice* targets,
                             TOutputChoice* outputs)
    : QObject(pages), m_restoreDefaults(std::move(restoreDefaults)), m_targets(targets), m_outputs(outputs)
{
    // A right click on a label, a group box or a box travels up to its page; a pick list keeps
    // the click to itself, so it offers the menu too.
    const auto offerMenu = [this](QWidget* widget) {
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, this,
                [this, widget](const QPoint& pos) { ShowAt(widget, pos); });
    };
    for (int i = 0; i < pages->count(); ++i) {
        offerMenu(pages->widget(i));
        for (QComboBox* list : pages->widget(i)->findChildren<QComboBox*>())
            if (!list->isEditable())
                offerMenu(list);
    }
}

void TDefaultsMenu::ShowAt(QWidget* widget, const QPoint& pos)
{
    auto* menu = new QMenu(widget);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("DefaultsMenu"));
    menu->addAction(Caption(), this, [this] { m_restoreDefaults(); });
    menu->setToolTipsVisible(true);
    if (m_targets || m_outputs)
        menu->addSeparator();
    if (m_targets)
        m_targets->AddSubmenuTo(menu);
    if (m_outputs)
        m_outputs->AddSubmenuTo(menu);
    emit AboutToShow(menu, widget, pos);
    menu->popup(widget->mapToGlobal(pos));
}
