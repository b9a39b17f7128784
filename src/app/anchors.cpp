#include "app/anchors.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

TAnchors::TAnchors(QWidget* root) : QObject(root)
{
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        const QVariant property = widget->property("anchors");
        QWidget* parent = widget->parentWidget();
        if (!property.isValid() || !parent)
            continue;
        const int anchors = ParseAnchors(property.toString());
        if (anchors == (Left | Top))
            continue;
        auto& children = m_byParent[parent];
        if (children.empty())
            parent->installEventFilter(this);
        children.push_back({widget, widget->geometry(), parent->size(), anchors});
    }
}

int TAnchors::ParseAnchors(const QString& text)
{
    int anchors = 0;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QString edge = part.trimmed();
        if (edge == u"left") anchors |= Left;
        else if (edge == u"top") anchors |= Top;
        else if (edge == u"right") anchors |= Right;
        else if (edge == u"bottom") anchors |= Bottom;
    }
    return anchors;
}

namespace {

// One axis: start and length of the widget for a parent of the given extent.
std::pair<int, int> PlaceAxis(int start, int length, int designedExtent, bool nearEdge, bool farEdge, int extent)
{
    const int farDistance = designedExtent - (start + length);
    if (nearEdge && farEdge)
        return {start, std::max(0, extent - start - farDistance)};
    if (farEdge)
        return {extent - farDistance - length, length};
    return {start, length};
}

} // namespace

QRect TAnchors::Place(const QRect& designed, const QSize& designedParent, int anchors, const QSize& parent)
{
    const auto [x, w] = PlaceAxis(designed.x(), designed.width(), designedParent.width(), anchors & Left,
                                  anchors & Right, parent.width());
    const auto [y, h] = PlaceAxis(designed.y(), designed.height(), designedParent.height(), anchors & Top,
                                  anchors & Bottom, parent.height());
    return {x, y, w, h};
}

bool TAnchors::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        Relayout(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

void TAnchors::Relayout(QWidget* parent)
{
    for (const Anchored& a : m_byParent.value(parent))
        if (a.widget)
            a.widget->setGeometry(Place(a.designed, a.designedParent, a.anchors, parent->size()));
}
