#pragma once
#include "engine/doscommand.h"

#include <QByteArray>
#include <QString>
#include <vector>

// What the runs of one batch gave, so that the closing message tells the truth about them.
class TBatchReport
{
public:
    static inline const QString SuccessMessage = QStringLiteral("Encoding finished successfully !");
    static constexpr int MaxListed = 10;

    void Start();
    // A run of the encoder begins for this input.
    void Begin(const QString& inputPath);
    // A whole line the encoder printed that is not a progress report.
    void NoteLine(const QByteArray& line);
    void Finish(const TRunResult& result);

    int Files() const { return m_files; }
    int Failures() const { return int(m_failures.size()); }
    bool Succeeded() const { return m_failures.empty(); }
    QString ClosingMessage() const;

private:
    struct Failure
    {
        QString input;
        TRunResult result;
        QByteArray lastLine;
    };

    QString m_input;
    QByteArray m_lastLine;
    int m_files = 0;
    std::vector<Failure> m_failures;
};

// How a failed run ended, in words: "exit code 3", "killed by signal 9 (SIGKILL)", ...
QString DescribeRunEnd(const TRunResult& result);
