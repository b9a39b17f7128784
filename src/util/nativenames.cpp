#include "util/nativenames.h"

namespace {

constexpr char16_t StrayBase = 0xDC00; // bytes 0x80..0xFF become U+DC80..U+DCFF

bool IsStrayCode(char16_t c)
{
    return c >= StrayBase + 0x80 && c <= StrayBase + 0xFF;
}

// A low surrogate that completes a pair is part of a character, not a stray byte.
bool IsStrayAt(QStringView name, qsizetype i)
{
    return IsStrayCode(name[i].unicode()) && (i == 0 || !name[i - 1].isHighSurrogate());
}

// The length of the valid UTF-8 character at `at` and its code point; 0 when there is none.
int Utf8Character(QByteArrayView bytes, qsizetype at, char32_t& code)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points past Unicode are not valid UTF-8.
    if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

QString FileNameFromBytes(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t code = 0;
        const int length = Utf8Character(bytes, at, code);
        if (length == 0) {
            name += QChar(char16_t(StrayBase + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        name += QChar::fromUcs4(code);
        at += length;
    }
    return name;
}

QByteArray FileNameToBytes(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype from = 0; // the start of the run of ordinary text not yet converted
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!IsStrayAt(name, i))
            continue;
        bytes += name.mid(from, i - from).toUtf8();
        bytes += char(name[i].unicode() - StrayBase);
        from = i + 1;
    }
    bytes += name.mid(from).toUtf8();
    return bytes;
}

bool HasStrayBytes(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i)
        if (IsStrayAt(name, i))
            return true;
    return false;
}

QString FileNameFromUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    // QUrl decodes a path as UTF-8; a file on another host keeps Qt's own reading.
    if (!url.host().isEmpty())
        return url.toLocalFile();
    return FileNameFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QUrl UrlFromFileName(const QString& name)
{
    if (!HasStrayBytes(name))
        return QUrl::fromLocalFile(name);
    return QUrl::fromEncoded("file://" + FileNameToBytes(name).toPercentEncoding("/"), QUrl::StrictMode);
}
