#pragma once
#include <QObject>
#include <functional>

class QMenu;
class QTabWidget;
class QWidget;
class TOutputChoice;
class TTargetChoice;

// The context menu of the option pages: "Восстановить значения по умолчанию" puts every option
// back to its default; the submenus of the target and of the output follow when they are
// given. Fields with a menu of their own keep it.
class TDefaultsMenu : public QObject
{
    Q_OBJECT

public:
    static QString Caption() { return tr("Восстановить значения по умолчанию"); }

    TDefaultsMenu(QTabWidget* pages, std::function<void()> restoreDefaults, TTargetChoice* targets = nullptr,
                  TOutputChoice* outputs = nullptr);

signals:
    // The menu is about to open for a right click at `pos` in `widget`: other options add theirs.
    void AboutToShow(QMenu* menu, QWidget* widget, const QPoint& pos);

private:
    void ShowAt(QWidget* widget, const QPoint& pos);

    std::function<void()> m_restoreDefaults;
    TTargetChoice* m_targets;
    TOutputChoice* m_outputs;
};
