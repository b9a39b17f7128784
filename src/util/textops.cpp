#include "util/textops.h"

QByteArray TextBefore(const QByteArray& marker, const QByteArray& text)
{
    const qsizetype at = text.indexOf(marker);
    return at <= 0 ? QByteArray() : text.left(at);
}

QByteArray TextAfter(const QByteArray& marker, const QByteArray& text)
{
    const qsizetype at = text.indexOf(marker);
    return at < 0 ? QByteArray() : text.mid(at + marker.size());
}
