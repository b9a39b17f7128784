#pragma once
#include <QCoreApplication>
#include <QString>

class QWidget;

// What every option, the list, the output folder and the buttons do, in a user's words: the
// range, the default and the encoder switch each sets, and what a code's values mean. Shown as
// tooltips and read by screen readers as the accessible description.
class TOptionTips
{
    Q_DECLARE_TR_FUNCTIONS(TOptionTips)

public:
    // Gives each named control of the window its text, and each caption that names it the
    // tooltip too. The input list keeps its tooltip for the file's facts: its explanation goes
    // to its accessible description only (ListTip).
    static void ApplyTo(QWidget* window);
    // The input list's explanation, and the same as a tooltip for the list while it is empty.
    static QString ListTip();
    static QString ListTooltip();
};
