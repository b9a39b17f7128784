#include "engine/progress.h"

#include "util/intread.h"
#include "util/textops.h"

std::optional<ProgressReport> ParseProgressLine(const QByteArray& line)
{
    // Views, not copies: most lines hold no report, and those that do are many.
    const QByteArrayView head = TextBefore(QByteArrayView("%"), QByteArrayView(line));
    const QByteArrayView number = TextAfter(QByteArrayView("progress: "), head);
    if (number.isEmpty())
        return std::nullopt;
    const std::optional<qint32> value = ReadInteger(number);
    if (!value)
        return std::nullopt;
    return ProgressReport{*value, number.toByteArray()};
}
