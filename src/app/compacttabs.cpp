#include "app/compacttabs.h"

#include <QTabBar>

int TCompactTabStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_TabBarTabHSpace)
        return 12;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void TCompactTabStyle::ApplyTo(QTabBar* tabBar)
{
    auto* style = new TCompactTabStyle;
    style->setParent(tabBar);
    tabBar->setStyle(style);
}
