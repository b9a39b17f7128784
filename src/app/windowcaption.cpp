#include "app/windowcaption.h"

QString CaptionWithTags(const QString& caption, const QStringList& tags)
{
    QStringList shown = tags;
    shown.removeAll(QString());
    return shown.isEmpty() ? caption : caption + QStringLiteral(" (") + shown.join(QStringLiteral(", ")) + u')';
}
