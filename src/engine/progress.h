#pragma once
#include <QByteArray>
#include <optional>

// A progress report found in a line of the encoder's output: the value for the bar and the
// number exactly as it stood in the line (spaces and sign included) for the status text.
struct ProgressReport
{
    qint32 value;
    QByteArray number;
};

// Looks for "progress: " followed by a whole number before the line's first "%".
// Lines without such a report give nothing.
std::optional<ProgressReport> ParseProgressLine(const QByteArray& line);
