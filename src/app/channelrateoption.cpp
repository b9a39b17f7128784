#include "app/channelrateoption.h"

#include "app/defaultsmenu.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

TChannelRateOption::TChannelRateOption(QComboBox* list, TDefaultsMenu* menu)
    : QObject(list), m_list(list), m_action(new QAction(Caption(), this)), m_listToolTip(list->toolTip())
{
    m_action->setObjectName(QStringLiteral("RateByChannelsAction"));
    m_action->setCheckable(true);
    m_action->setToolTip(ActionToolTip());
    connect(m_action, &QAction::toggled, this, [this](bool on) {
        Show(on);
        emit Toggled(on);
    });
    connect(menu, &TDefaultsMenu::AboutToShow, this, &TChannelRateOption::OfferIn);
}

bool TChannelRateOption::IsOn() const
{
    return m_action->isChecked();
}

void TChannelRateOption::SetOn(bool on)
{
    m_action->setChecked(on);
}

// The list's own click, or, while it is disabled and so gets no clicks, a click on its page
// that lands on it.
void TChannelRateOption::OfferIn(QMenu* menu, QWidget* widget, const QPoint& pos)
{
    const bool onList = widget == m_list ||
                        (widget->isAncestorOf(m_list) && m_list->rect().contains(m_list->mapFrom(widget, pos)));
    if (!onList)
        return;
    menu->setToolTipsVisible(true);
    menu->addSeparator();
    menu->addAction(m_action);
}

void TChannelRateOption::Show(bool on)
{
    m_list->setEnabled(!on);
    m_list->setToolTip(on ? ListToolTip() : m_listToolTip);
}
