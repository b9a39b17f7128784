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
        QString details;     // empty for a message without "Show Details…"
        QString informative; // the text below the message's own
        QString folder;      // the folder its "Open Folder" button shows; empty without one
    };

    struct State
    {
        std::deque<std::optional<QStringList>> openAnswers;
        std::deque<std::optional<QString>> folderAnswers; // for the folder dialogs in turn
        QList<Shown> messages;
        QStringList filters;
        QStringList openFolders; // the folder each file-open dialog was to show first
        std::function<void(const Shown&)> onMessage;
        // Answers to questions in turn; an unscripted question is answered No.
        std::deque<bool> confirmAnswers;
        QStringList questions;
        std::function<void(const QString&)> onQuestion;
        // Questions go to the real modal box, for the user (or a timer) to answer.
        bool realQuestions = false;
    };

    explicit FakeDialogs(State& state) : m_state(state) {}

    std::optional<QStringList> OpenFiles(QWidget*, const QString& filter) override
    {
        m_state.filters << filter;
        m_state.openFolders << m_openFolder;
        std::optional<QStringList> answer;
        if (!m_state.openAnswers.empty()) {
            answer.swap(m_state.openAnswers.front());
            m_state.openAnswers.pop_front();
        }
        return answer;
    }

    std::optional<QString> OpenFolder(QWidget*, const QString&) override
    {
        m_state.openFolders << m_openFolder;
        std::optional<QString> answer;
        if (!m_state.folderAnswers.empty()) {
            answer.swap(m_state.folderAnswers.front());
            m_state.folderAnswers.pop_front();
        }
        return answer;
    }

    void Message(QWidget*, QMessageBox::Icon icon, const QString& caption, const QString& text) override
    {
        const TMessageExtras extras = TakeExtras();
        m_state.messages.append({icon, caption, text, extras.details, extras.informative, extras.folder});
        if (m_state.onMessage)
            m_state.onMessage(m_state.messages.back());
    }

    bool Confirm(QWidget* parent, const QString& caption, const QString& text) override
    {
        m_state.questions << text;
        if (m_state.realQuestions)
            return TUserDialogs::Confirm(parent, caption, text);
        if (m_state.onQuestion)
            m_state.onQuestion(text);
        if (m_state.confirmAnswers.empty())
            return false;
        const bool answer = m_state.confirmAnswers.front();
        m_state.confirmAnswers.pop_front();
        return answer;
    }

private:
    State& m_state;
};
