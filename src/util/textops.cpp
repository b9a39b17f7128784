#include "util/textops.h"

#include <string_view>

namespace {

qsizetype Find(QByteArrayView marker, QByteArrayView text)
{
    const std::string_view haystack(text.data(), size_t(text.size()));
    const size_t at = haystack.find(std::string_view(marker.data(), size_t(marker.size())));
    return at == std::string_view::npos ? -1 : qsizetype(at);
}

} // namespace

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

QByteArrayView TextBefore(QByteArrayView marker, QByteArrayView text)
{
    const qsizetype at = Find(marker, text);
    return at <= 0 ? QByteArrayView() : text.first(at);
}

QByteArrayView TextAfter(QByteArrayView marker, QByteArrayView text)
{
    const qsizetype at = Find(marker, text);
    return at < 0 ? QByteArrayView() : text.sliced(at + marker.size());
}
