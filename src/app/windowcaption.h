#pragma once
#include <QString>
#include <QStringList>

// The window's title: the caption, then what the batch is set to make, in brackets
// ("ZarvoGUI 1.4 (DVD-Video, MKV)"); empty tags are left out, and with none the caption stands alone.
QString CaptionWithTags(const QString& caption, const QStringList& tags);
