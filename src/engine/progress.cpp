#include "engine/progress.h"

#include "util/intread.h"
#include "util/textops.h"

std::optional<ProgressReport> ParseProgressLine(const QByteArray& line)
{
    const QByteArray head = TextBefore(QByteArrayLiteral("%"), line);
    const QByteArray number = TextAfter(QByteArrayLiteral("progress: "), head);
    if (number.isEmpty())
        return std::nullopt;
    const std::optional<qint32> value = ReadInteger(QByteArrayView(number));
    if (!value)
        return std::nullopt;
    return ProgressReport{*value, number};
}
