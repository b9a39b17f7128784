#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Conversions between wide text and the locale's 8-bit encoding (UTF-8 on a usual system).
QByteArray ToAnsi(const QString& text);
// Widens 8-bit text up to its first zero byte.
QString FromAnsi(QByteArrayView text);
