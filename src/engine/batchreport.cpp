#include "engine/batchreport.h"

#include "util/codepage.h"

#include <csignal>
#include <cstring>

void TBatchReport::Start()
{
    *this = TBatchReport();
}

void TBatchReport::Begin(const QString& inputPath)
{
    m_input = inputPath;
    m_lastLine.clear();
}

void TBatchReport::NoteLine(const QByteArray& line)
{
    if (!line.trimmed().isEmpty())
        m_lastLine = line;
}

void TBatchReport::Finish(const TRunResult& result)
{
    ++m_files;
    const bool ok = result.kind == TRunResult::Exited && result.exitCode == 0;
    if (!ok)
        m_failures.push_back({m_input, result, m_lastLine});
    m_lastLine.clear();
}

QString DescribeRunEnd(const TRunResult& result)
{
    switch (result.kind) {
    case TRunResult::Exited:
        return QStringLiteral("exit code %1").arg(result.exitCode);
    case TRunResult::Crashed: {
        const char* name = sigabbrev_np(result.signal);
        return name ? QStringLiteral("killed by signal %1 (SIG%2)").arg(result.signal).arg(QLatin1String(name))
                    : QStringLiteral("killed by signal %1").arg(result.signal);
    }
    case TRunResult::FailedToStart:
        return QStringLiteral("could not be started");
    case TRunResult::Stopped:
        return QStringLiteral("stopped");
    }
    return {};
}

QString TBatchReport::ClosingMessage() const
{
    if (m_failures.empty())
        return SuccessMessage;
    QString text = QStringLiteral("Encoding finished with errors: %1 of %2 files failed.\n")
                       .arg(m_failures.size())
                       .arg(m_files);
    const int listed = std::min<int>(MaxListed, int(m_failures.size()));
    for (int i = 0; i < listed; ++i) {
        const Failure& f = m_failures[size_t(i)];
        text += QStringLiteral("\n%1: %2").arg(f.input, DescribeRunEnd(f.result));
        if (!f.lastLine.isEmpty())
            text += QStringLiteral("\n    %1").arg(FromAnsi(f.lastLine.left(300)));
    }
    if (int(m_failures.size()) > listed)
        text += QStringLiteral("\nand %1 more").arg(int(m_failures.size()) - listed);
    return text;
}
