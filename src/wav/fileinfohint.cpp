#include "wav/fileinfohint.h"

#include "util/nativenames.h"
#include "wav/WAVfile.h"

#include <QCoreApplication>
#include <cmath>

namespace {

// A translation words the hint afresh, with the sample size; without one (the C locale) it keeps
// its designed four lines. A translation says so by rendering this marker as "full", the way
// Qt's own "QT_LAYOUT_DIRECTION" marks a right-to-left language.
bool FullWording()
{
    return QCoreApplication::translate("FileInfoHint", "HINT_WORDING", "Translate as \"full\"") == u"full";
}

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
    const QString duration = FormatDuration(qint32(seconds % 86400));
    if (FullWording()) {
        const QString channels = wavInfo.ChannelKindText() == "Unknown"
                                     ? QCoreApplication::translate("FileInfoHint", "Channels: unknown")
                                     : QCoreApplication::translate("FileInfoHint", "Channels: %1").arg(wavInfo.Channels());
        return QStringList{
            channels,
            QCoreApplication::translate("FileInfoHint", "Bit rate: %1 kbps").arg(bitsPerSec / 1000u),
            QCoreApplication::translate("FileInfoHint", "Sampling rate: %1 Hz").arg(wavInfo.SamplesPerSec()),
            QCoreApplication::translate("FileInfoHint", "Sample size: %1 bits").arg(wavInfo.BitsPerSample()),
            QCoreApplication::translate("FileInfoHint", "Duration: %1").arg(duration),
        }.join(QStringLiteral("\r\n"));
    }
    return ChannelLine(wavInfo)
        + QStringLiteral("\r\nBitrate: ") + QString::number(bitsPerSec / 1000u) + QStringLiteral(" kbps")
        + QStringLiteral("\r\nSampling-Rate: ") + QString::number(wavInfo.SamplesPerSec()) + QStringLiteral(" hz")
        + QStringLiteral("\r\nDuration: ") + duration;
}

QString FileInfoHint(TWAVfile& wavInfo, const QString& fileName)
{
    if (wavInfo.ReadHeader(FileNameToBytes(fileName)) && wavInfo.HeaderValid())
        return FileInfoText(wavInfo);
    return QString();
}
