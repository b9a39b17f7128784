#pragma once
#include <QByteArray>
#include <QList>
#include <deque>

// What one run of the encoder printed, kept for the closing message: the last lines (the
// caller leaves progress reports out) and the warnings among all of them.
class TRunLog
{
public:
    static constexpr int MaxLines = 200;
    static constexpr int MaxWarnings = 100;

    // A whole line of the encoder's output.
    void Add(const QByteArray& line);

    const std::deque<QByteArray>& Lines() const { return m_lines; }
    // How many earlier lines fell off the front.
    qint64 LinesLeftOut() const { return m_leftOut; }
    // The first warnings, and how many there were in all.
    const QList<QByteArray>& Warnings() const { return m_warnings; }
    qint64 WarningCount() const { return m_warningCount; }
    // The last line with more than blanks in it; empty when there was none.
    QByteArray LastLine() const { return m_lastLine; }

private:
    std::deque<QByteArray> m_lines;
    qint64 m_leftOut = 0;
    QList<QByteArray> m_warnings;
    qint64 m_warningCount = 0;
    QByteArray m_lastLine;
};

// The encoder marks a warning by starting the line with "warning:".
bool IsWarningLine(const QByteArray& line);
