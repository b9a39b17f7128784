#include "util/intread.h"

#include "util/integertext.h"

std::optional<qint32> ReadInteger(QStringView text)
{
    return ReadIntegerText(size_t(text.size()), [&](size_t i) { return text[qsizetype(i)].unicode(); });
}

std::optional<qint32> ReadInteger(QByteArrayView text)
{
    return ReadIntegerText(size_t(text.size()), [&](size_t i) { return static_cast<unsigned char>(text[qsizetype(i)]); });
}
