#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QUrl>

// File names as the system keeps them are bytes, UTF-8 on a usual system, but any bytes but
// '/' and NUL are allowed. These two keep a name that is not valid UTF-8 whole: each byte that
// is not part of a valid UTF-8 character becomes the lone surrogate U+DC80 + (byte - 0x80)
// (which no valid name decodes to), and turns back into that byte.
QString FileNameFromBytes(QByteArrayView bytes);
QByteArray FileNameToBytes(QStringView name);

// True when the name needs FileNameToBytes: Qt's own conversion would change its bytes.
bool HasStrayBytes(QStringView name);

// A dropped local file's name with the bytes its URL carries; empty for a URL that names none.
QString FileNameFromUrl(const QUrl& url);
// The URL of a local file, for a name FileNameFromUrl gives back whole.
QUrl UrlFromFileName(const QString& name);
