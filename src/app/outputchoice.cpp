#include "app/outputchoice.h"

#include <QActionGroup>
#include <QMenu>

TOutputChoice::TOutputChoice(QObject* parent) : QObject(parent) {}

void TOutputChoice::Set(TOutputForm form)
{
    if (form == m_current)
        return;
    m_current = form;
    emit Changed(form);
}

QString TOutputChoice::SubmenuCaption()
{
    return tr("Вывод");
}

QString TOutputChoice::Caption(TOutputForm form)
{
    switch (form) {
    case TOutputForm::Ac3File: return tr("Файл AC-3");
    case TOutputForm::FilmWithAc3: return tr("Фильм с дорожкой AC-3 (MKV)");
    case TOutputForm::FilmReplaced: return tr("Фильм, дорожка заменена (MKV)");
    }
    return {};
}

QString TOutputChoice::ToolTip(TOutputForm form)
{
    switch (form) {
    case TOutputForm::Ac3File:
        return tr("Каждый файл даёт файл AC-3 с тем же именем в каталоге вывода.");
    case TOutputForm::FilmWithAc3:
        return tr("Фильм копируется в каталог вывода как ИМЯ.mkv со всеми своими потоками, а дорожка AC-3 "
                  "встаёт сразу после звуковой дорожки, из которой сделана. Файл без видео даёт файл AC-3.");
    case TOutputForm::FilmReplaced:
        return tr("Как «Фильм с дорожкой AC-3», но звуковая дорожка, из которой сделан AC-3, не копируется: "
                  "её место занимает AC-3. Файл без видео даёт файл AC-3.");
    }
    return {};
}

QString TOutputChoice::TitleTag(TOutputForm form)
{
    switch (form) {
    case TOutputForm::Ac3File: return {};
    case TOutputForm::FilmWithAc3: return QStringLiteral("MKV");
    case TOutputForm::FilmReplaced: return tr("MKV, дорожка заменена");
    }
    return {};
}

void TOutputChoice::AddSubmenuTo(QMenu* menu)
{
    QMenu* submenu = menu->addMenu(SubmenuCaption());
    submenu->setObjectName(QStringLiteral("OutputMenu"));
    submenu->setToolTipsVisible(true);
    submenu->menuAction()->setToolTip(tr("Что пишет каждый файл списка: файл AC-3 или фильм с дорожкой AC-3."));
    auto* group = new QActionGroup(submenu);
    for (TOutputForm form : {TOutputForm::Ac3File, TOutputForm::FilmWithAc3, TOutputForm::FilmReplaced}) {
        QAction* action = submenu->addAction(Caption(form), this, [this, form] { Set(form); });
        action->setCheckable(true);
        action->setChecked(form == m_current);
        action->setToolTip(ToolTip(form));
        group->addAction(action);
    }
}
