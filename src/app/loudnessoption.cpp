#include "app/loudnessoption.h"

#include "app/defaultsmenu.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

TLoudnessOption::TLoudnessOption(QComboBox* list, TDefaultsMenu* menu)
    : QObject(list), m_list(list), m_action(new QAction(Caption(), this)), m_listToolTip(list->toolTip())
{
    m_action->setObjectName(QStringLiteral("MeasureLoudnessAction"));
    m_action->setCheckable(true);
    connect(m_action, &QAction::toggled, this, [this](bool on) {
        Show(on);
        emit Toggled(on);
    });
    connect(menu, &TDefaultsMenu::AboutToShow, this, &TLoudnessOption::OfferIn);
}

bool TLoudnessOption::IsOn() const
{
    return m_action->isChecked();
}

void TLoudnessOption::SetOn(bool on)
{
    m_action->setChecked(on);
}

// The list's own click, or, while it is disabled and so gets no clicks, a click on its
// page that lands on it.
void TLoudnessOption::OfferIn(QMenu* menu, QWidget* widget, const QPoint& pos)
{
    const bool onList = widget == m_list ||
                        (widget->isAncestorOf(m_list) && m_list->rect().contains(m_list->mapFrom(widget, pos)));
    if (!onList)
        return;
    menu->addSeparator();
    menu->addAction(m_action);
}

void TLoudnessOption::Show(bool on)
{
    m_list->setEnabled(!on);
    m_list->setToolTip(on ? ListToolTip() : m_listToolTip);
}
