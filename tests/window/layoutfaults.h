#pragma once
// What the window's layout tests look for: controls that leave their parent or lie over another.
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

inline bool Named(const QWidget* w)
{
    return !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
}

// Named controls shown under root that leave their parent or lie over a shown sibling.
inline QStringList LayoutFaults(QWidget* root)
{
    QStringList faults;
    QList<QWidget*> parents{root};
    parents += root->findChildren<QWidget*>();
    for (QWidget* parent : parents) {
        if (!parent->isVisible())
            continue;
        QList<QWidget*> shown;
        for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (Named(w) && w->isVisible())
                shown << w;
        for (int i = 0; i < shown.size(); ++i) {
            const QRect r = shown[i]->geometry();
            if (!parent->rect().contains(r))
                faults << QString("%1 (%2,%3 %4x%5) leaves %6 (%7x%8)")
                              .arg(shown[i]->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                              .arg(parent->objectName()).arg(parent->width()).arg(parent->height());
            for (int j = i + 1; j < shown.size(); ++j)
                if (r.intersects(shown[j]->geometry()))
                    faults << shown[i]->objectName() + " lies over " + shown[j]->objectName();
        }
    }
    return faults;
}
