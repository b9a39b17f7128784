#include "wav/fileinfohint.h"

#include "util/nativenames.h"
#include "wav/WAVfile.h"

#include <cmath>

namespace {

QString ChannelLine(const TWAVfile& wavInfo)
{
    const QByteArray kind = wavInfo.ChannelKindText();
    if (kind == "Unknown")
        return QStringLiteral("Channels: Unknown");
    if (kind == "Mono")
        return QStringLiteral("Channel: 1");
    return QStringLiteral("Channels: ") + QString::number(wavInfo.Channels());
}

// Nearest whole second, an exact half rounding up. The duration lies between 0 and 2^32 - 1,
// so the result always fits; the fraction is taken exactly, unlike floor(d + 0.5).
qint64 RoundSeconds(double seconds)
{
    const double whole = std::floor(seconds);
    return static_cast<qint64>(whole) + (seconds - whole >= 0.5 ? 1 : 0);
}

} // namespace

QString TwoDigits(quint32 value)
{
    return value < 10 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
}

QString FormatDuration(qint32 seconds)
{
    const qint32 h = (seconds % 86400) / 3600;
    const qint32 m = (seconds % 3600) / 60;
    const qint32 s = seconds % 60;
    const QString minutesSeconds = TwoDigits(quint32(m)) + QLatin1Char(':') + TwoDigits(quint32(s));
    if (h > 0)
        return QString::number(h) + QLatin1Char(':') + minutesSeconds;
    return QStringLiteral("00:") + minutesSeconds;
}

QString FileInfoText(const TWAVfile& wavInfo)
{
    const quint32 bitsPerSec = wavInfo.AvgBytesPerSec() * 8u; // wraps, as the header's byte rate may be absurd
    // An absurd header can last longer than a signed 32-bit count of seconds; days are dropped
    // anyway, so only the seconds within the last day are handed on.
    const qint64 seconds = RoundSeconds(wavInfo.DurationSeconds());
    return ChannelLine(wavInfo)
        + QStringLiteral("\r\nBitrate: ") + QString::number(bitsPerSec / 1000u) + QStringLiteral(" kbps")
        + QStringLiteral("\r\nSampling-Rate: ") + QString::number(wavInfo.SamplesPerSec()) + QStringLiteral(" hz")
        + QStringLiteral("\r\nDuration: ") + FormatDuration(qint32(seconds % 86400));
}

QString FileInfoHint(TWAVfile& wavInfo, const QString& fileName)
{
    if (wavInfo.ReadHeader(FileNameToBytes(fileName)) && wavInfo.HeaderValid())
        return FileInfoText(wavInfo);
    return QString();
}
