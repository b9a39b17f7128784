#include "engine/loudnessline.h"

std::optional<QString> LoudnessFromLine(const QByteArray& line)
{
    static const QByteArray prefix = QByteArrayLiteral("loudness: ");
    if (!line.startsWith(prefix))
        return std::nullopt;
    const QString text = QString::fromUtf8(line.mid(prefix.size())).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}
