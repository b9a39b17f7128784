#include "app/listclick.h"

#include <QListWidget>
#include <QMouseEvent>
#include <utility>

TListClick::TListClick(QListWidget* list)
    : QObject(list), m_list(list), m_viewport(list->viewport())
{
    // A press selects before it is released: that click is raised once, on the release.
    connect(list, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_pressed)
            m_selectionMovedWhilePressed = true;
        else
            emit Click();
    });
    list->viewport()->installEventFilter(this);
}

bool TListClick::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_viewport)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_pressed = true;
        m_selectionMovedWhilePressed = false;
        break;
    case QEvent::MouseButtonRelease:
        if (std::exchange(m_pressed, false)) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // A press dragged off the entries still moved the selection.
            if (m_list->itemAt(at) || m_selectionMovedWhilePressed)
                emit Click();
        }
        break;
    default:
        break;
    }
    return false;
}
