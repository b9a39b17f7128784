#include "engine/batchprogress.h"

#include <algorithm>

QString BatchTitle(const QString& caption, int fileNumber, int fileCount, int percent)
{
    return QStringLiteral("%1 \u2014 %2/%3 \u00b7 %4%")
        .arg(caption)
        .arg(fileNumber)
        .arg(fileCount)
        .arg(std::clamp(percent, 0, 100));
}

double BatchFraction(int filesBefore, int fileCount, int percent)
{
    if (fileCount <= 0)
        return 1.0;
    const double done = filesBefore + std::clamp(percent, 0, 100) / 100.0;
    return std::clamp(done / fileCount, 0.0, 1.0);
}
