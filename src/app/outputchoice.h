#pragma once
#include "engine/filmoutput.h"

#include <QObject>
#include <QString>

class QMenu;

// What the batch writes, chosen from the option pages' menu ("Вывод"): the AC-3 file, or the
// film with its AC-3 track. The window remembers it, shows it in its title and plans each
// run's output by it.
class TOutputChoice : public QObject
{
    Q_OBJECT

public:
    explicit TOutputChoice(QObject* parent);

    TOutputForm Current() const { return m_current; }
    // Emits Changed when the form is another than before.
    void Set(TOutputForm form);

    // Adds the submenu with one entry per form, the current one checked, each explained by
    // its tooltip.
    void AddSubmenuTo(QMenu* menu);
    static QString SubmenuCaption();
    static QString Caption(TOutputForm form);
    static QString ToolTip(TOutputForm form);
    // What the window's title adds for the form: nothing for the AC-3 file.
    static QString TitleTag(TOutputForm form);

signals:
    void Changed(TOutputForm form);

private:
    TOutputForm m_current = TOutputForm::Ac3File;
};
