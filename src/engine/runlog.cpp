#include "engine/runlog.h"

bool IsWarningLine(const QByteArray& line)
{
    return line.startsWith("warning:");
}

void TRunLog::Add(const QByteArray& line)
{
    m_lines.push_back(line);
    if (m_lines.size() > size_t(MaxLines)) {
        m_lines.pop_front();
        ++m_leftOut;
    }
    if (IsWarningLine(line)) {
        // A flood of warnings is counted, not kept.
        if (m_warnings.size() < MaxWarnings)
            m_warnings.append(line);
        ++m_warningCount;
    }
    if (!line.trimmed().isEmpty())
        m_lastLine = line;
}
