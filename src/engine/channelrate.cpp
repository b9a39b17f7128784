#include "engine/channelrate.h"

#include <QCoreApplication>

namespace {

bool Applies(const EncoderSettings& settings)
{
    return settings.RateByChannels && settings.RateMode == TRateMode::Cbr;
}

} // namespace

std::optional<int> KbpsForChannels(int channels)
{
    if (channels <= 0)
        return std::nullopt;
    if (channels == 1)
        return 96;
    if (channels == 2)
        return 192;
    if (channels <= 4)
        return 320;
    return 448;
}

EncoderSettings SettingsForChannels(const EncoderSettings& settings, std::optional<int> channels)
{
    EncoderSettings chosen = settings;
    if (!Applies(settings) || !channels)
        return chosen;
    if (const std::optional<int> kbps = KbpsForChannels(*channels))
        if (const qsizetype index = PickListItems("cbCBR").indexOf(QString::number(*kbps)); index >= 0)
            chosen.CbrBitrate = int(index);
    return chosen;
}

QString ChannelRateLine(const EncoderSettings& settings, std::optional<int> channels)
{
    if (!Applies(settings) || !channels)
        return {};
    if (const std::optional<int> kbps = KbpsForChannels(*channels)) {
        if (*channels == 1)
            return QCoreApplication::translate("ChannelRate", "Bit rate by channels: %1 kbit/s for 1 channel").arg(*kbps);
        return QCoreApplication::translate("ChannelRate", "Bit rate by channels: %1 kbit/s for %2 channels")
            .arg(*kbps)
            .arg(*channels);
    }
    return QCoreApplication::translate("ChannelRate", "Bit rate by channels: the channels cannot be read, "
                                                      "encoded at the list's %1 kbit/s")
        .arg(PickListItems("cbCBR").value(settings.CbrBitrate));
}
