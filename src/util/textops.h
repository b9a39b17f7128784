#pragma once
#include <QByteArray>

// Text before the first occurrence of marker; empty when the marker is absent or begins the text.
QByteArray TextBefore(const QByteArray& marker, const QByteArray& text);

// Text after the first occurrence of marker; empty when the marker is absent or ends the text.
QByteArray TextAfter(const QByteArray& marker, const QByteArray& text);
