#include "app/targetchoice.h"

#include <QActionGroup>
#include <QMenu>

TTargetChoice::TTargetChoice(QObject* parent) : QObject(parent) {}

void TTargetChoice::Set(TTarget target)
{
    if (target == m_current)
        return;
    m_current = target;
    emit Changed(target);
}

QString TTargetChoice::SubmenuCaption()
{
    return tr("Назначение");
}

QString TTargetChoice::Caption(TTarget target)
{
    return target == TTarget::AsSet ? tr("Как задано") : TargetName(target);
}

QString TTargetChoice::ToolTip(TTarget target)
{
    const std::optional<TTargetRules> rules = RulesOf(target);
    if (!rules)
        return tr("Командная строка такая, как её задают параметры; частота дискретизации следует за файлом.");
    return tr("Для %1: AC-3 с частотой 48 000 Гц (файлы с другой частотой пересчитываются) и постоянным "
              "битрейтом не выше %2 кбит/с; больший битрейт снижается до %2 с пометкой в итоговом сообщении.")
        .arg(TargetName(target))
        .arg(rules->maxKbps);
}

void TTargetChoice::AddSubmenuTo(QMenu* menu)
{
    QMenu* submenu = menu->addMenu(SubmenuCaption());
    submenu->setObjectName(QStringLiteral("TargetMenu"));
    submenu->setToolTipsVisible(true);
    auto* group = new QActionGroup(submenu);
    for (TTarget target : {TTarget::AsSet, TTarget::DvdVideo, TTarget::BluRay}) {
        QAction* action = submenu->addAction(Caption(target), this, [this, target] { Set(target); });
        action->setCheckable(true);
        action->setChecked(target == m_current);
        action->setToolTip(ToolTip(target));
        group->addAction(action);
    }
}

QString TTargetChoice::TitleTag() const
{
    return m_current == TTarget::AsSet ? QString() : TargetName(m_current);
}
