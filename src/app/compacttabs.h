#pragma once
#include <QProxyStyle>

class QTabBar;

// Tabs with the narrow padding the window was designed for, so that all four page captions
// fit its designed width without scroll arrows.
class TCompactTabStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;

    // Gives the tab bar this style; the style lives as long as the bar.
    static void ApplyTo(QTabBar* tabBar);
};
