#pragma once
#include "engine/target.h"

#include <QObject>
#include <QString>

class QMenu;

// The target the batch encodes for, chosen from the option pages' menu ("Назначение"). The
// window remembers it, shows it in its title and hands it to each run's command line.
class TTargetChoice : public QObject
{
    Q_OBJECT

public:
    explicit TTargetChoice(QObject* parent);

    TTarget Current() const { return m_current; }
    // Emits Changed when the target is another than before.
    void Set(TTarget target);

    // Adds the submenu with one entry per target, the current one checked, each explained by
    // its tooltip.
    void AddSubmenuTo(QMenu* menu);
    static QString SubmenuCaption();
    static QString Caption(TTarget target);
    static QString ToolTip(TTarget target);

    // What the window's title adds for the target: nothing as set, else the target's name.
    QString TitleTag() const;

signals:
    void Changed(TTarget target);

private:
    TTarget m_current = TTarget::AsSet;
};
