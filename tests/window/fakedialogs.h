#pragma once
#include "app/userdialogs.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>

// Answers the window's dialogs from a script and records every message it was shown.
class FakeDialogs : public TUserDialogs
{
public:
    struct Shown
    {
        QMessageBox::Icon icon;
        QString caption;
        QString text;
    };

    struct State
    {
        std::deque<std::optional<QStringList>> openAnswers;
        QList<Shown> messages;
        QStringList filters;
        std::function<void(const Shown&)> onMessage;
    };

    explicit FakeDialogs(State& state) : m_state(state) {}

    std::optional<QStringList> OpenFiles(QWidget*, const QString& filter) override
    {
        m_state.filters << filter;
        std::optional<QStringList> answer;
        if (!m_state.openAnswers.empty()) {
            answer.swap(m_state.openAnswers.front());
            m_state.openAnswers.pop_front();
        }
        return answer;
    }

    void Message(QWidget*, QMessageBox::Icon icon, const QString& caption, const QString& text) override
    {
        m_state.messages.append({icon, caption, text});
        if (m_state.onMessage)
            m_state.onMessage(m_state.messages.back());
    }

private:
    State& m_state;
};
