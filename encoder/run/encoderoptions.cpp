/*
 * Holds rules that need only the switches or a channel count.
 */
#include "run/encoderoptions.h"

int BitRateForQuality(int fullBandwidthChannels)
{
    return fullBandwidthChannels > 2 ? 448 : 384;
}

std::vector<std::string> SwitchWarnings(const EncoderOptions& o)
{
    std::vector<std::string> warnings;
    // An absent level does not equal 0, so it gives no warning.
    if (o.dialnorm == 0)
        warnings.push_back("dialogue level 0 is reserved in AC-3: writing -1 dB");
    return warnings;
}
