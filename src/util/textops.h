#pragma once
#include <QByteArray>
#include <QByteArrayView>

// Text before the first occurrence of marker; empty when the marker is absent or begins the text.
QByteArray TextBefore(const QByteArray& marker, const QByteArray& text);

// Text after the first occurrence of marker; empty when the marker is absent or ends the text.
QByteArray TextAfter(const QByteArray& marker, const QByteArray& text);

// The same on views, without copying: the result points into text.
QByteArrayView TextBefore(QByteArrayView marker, QByteArrayView text);
QByteArrayView TextAfter(QByteArrayView marker, QByteArrayView text);
