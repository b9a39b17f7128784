#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

// Keeps widgets at fixed distances from the parent edges their "anchors" property names
// ("left,top,right,bottom" in any combination; a widget without it stays left and top).
// Distances are taken from the layout as designed: the widget's and its parent's geometry
// at the moment of construction. Anchored left and right stretches with the parent's width,
// right only moves with the right edge; likewise for top and bottom.
class TAnchors : public QObject
{
public:
    explicit TAnchors(QWidget* root);

    enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };
    static int ParseAnchors(const QString& text);
    // Where a widget goes when its parent has the given size.
    static QRect Place(const QRect& designed, const QSize& designedParent, int anchors, const QSize& parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Anchored
    {
        QPointer<QWidget> widget;
        QRect designed;
        QSize designedParent;
        int anchors;
    };
    void Relayout(QWidget* parent);

    QHash<QObject*, std::vector<Anchored>> m_byParent;
};
