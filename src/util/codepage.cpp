#include "util/codepage.h"

QByteArray ToAnsi(const QString& text)
{
    return text.toLocal8Bit();
}

QString FromAnsi(QByteArrayView text)
{
    const qsizetype zero = text.indexOf('\0');
    return QString::fromLocal8Bit(zero < 0 ? text : text.first(zero));
}
