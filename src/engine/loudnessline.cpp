#include "engine/loudnessline.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

namespace {

QString Reading(const QString& text)
{
    static const QRegularExpression measured(QStringLiteral("^(-?\\d+\\.\\d) LKFS, dialogue level (\\d+)$"));
    static const QRegularExpression silent(QStringLiteral("^silent, dialogue level (\\d+)$"));
    if (const QRegularExpressionMatch m = measured.match(text); m.hasMatch())
        return QCoreApplication::translate("LoudnessLine", "%1 LKFS, dialogue level %2").arg(m.captured(1), m.captured(2));
    if (const QRegularExpressionMatch m = silent.match(text); m.hasMatch())
        return QCoreApplication::translate("LoudnessLine", "silent, dialogue level %1").arg(m.captured(1));
    return text;
}

} // namespace

std::optional<QString> LoudnessFromLine(const QByteArray& line)
{
    static const QByteArray prefix = QByteArrayLiteral("loudness: ");
    static const QString second = QStringLiteral("; second channel ");
    if (!line.startsWith(prefix))
        return std::nullopt;
    const QString text = QString::fromUtf8(line.mid(prefix.size())).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QStringList channels = text.split(second);
    if (channels.size() == 2)
        return QCoreApplication::translate("LoudnessLine", "%1; second channel %2")
            .arg(Reading(channels[0]), Reading(channels[1]));
    return Reading(text);
}
