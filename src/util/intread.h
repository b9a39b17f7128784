#pragma once
#include <QByteArrayView>
#include <QStringView>
#include <optional>

// Reads a whole text as a signed 32-bit integer: leading spaces, an optional sign, then
// decimal digits or hexadecimal digits after "$", "x", "X", "0x" or "0X", up to the end.
// A hexadecimal value is a 32-bit pattern ("$FFFFFFFF" is -1). Anything else gives nullopt.
std::optional<qint32> ReadInteger(QStringView text);
std::optional<qint32> ReadInteger(QByteArrayView text);
