/*
 * Turns the switches and the chosen channels into the settings of one encode. MakeAc3Settings
 * picks the nominal rate, and CoreSettings fills in the header fields, setting optional ones only
 * where the coding mode has a use for them. Surround levels that had to be changed are reported in
 * the warnings of the returned settings.
 */
#include "run/ac3settings.h"

#include <array>

namespace {

// Indexed by the level code itself, so the order matters: code 3 is -1.5 dB.
constexpr std::array<const char*, 8> kExtendedLevelNames = {"+3 dB", "+1.5 dB", "0 dB", "-1.5 dB",
                                                            "-3 dB", "-4.5 dB", "-6 dB", "-inf dB"};

// Surround codes 0..2 (above -1.5 dB) are reserved in AC-3.
int SurroundLevelCode(const char* name, int code, std::vector<std::string>& warnings)
{
    // Code 4 passes unchanged; code 1 is replaced by 3 with a warning that names +1.5 dB.
    if (code >= 3)
        return code;
    warnings.push_back(std::string(name) + " " + std::to_string(code) + " (" + kExtendedLevelNames[code] +
                       ") is reserved for surround channels in AC-3: writing 3 (-1.5 dB)");
    return 3;
}

// The same switches as A/52 header fields for the core.
a52::EncoderSettings CoreSettings(const EncoderOptions& o, const ChannelChoice& channels, int sampleRate,
                                  int kbps, std::vector<std::string>& warnings)
{
    a52::EncoderSettings s;
    s.sampleRate = sampleRate;
    s.bitRateKbps = kbps;
    s.acmod = channels.acmod;
    s.lfe = channels.lfe;
    // Every negative choice becomes -1 here; variableBandwidth below tells -2 apart from
    // automatic.
    s.bandwidthCode = o.bandwidthCode >= 0 ? o.bandwidthCode : -1;
    s.rematrixing = o.rematrixing;
    s.drcProfile = o.drcProfile;
    s.blockSwitching = o.blockSwitching;
    s.fastBitAllocation = o.fastBitAllocation;
    s.variableBandwidth = o.bandwidthCode == -2;
    s.quality = o.vbrQuality;
    a52::Bsi& b = s.bsi;
    // No level given writes 31, a level of 0 becomes 1 and 27 stays 27. SwitchWarnings tells the
    // user about the 0.
    b.dialnorm = o.dialnorm ? std::max(1, *o.dialnorm) : 31;
    b.dialnorm2 = b.dialnorm;
    b.cmixlev = o.centerMix;
    b.surmixlev = o.surroundMix;
    b.dsurmod = o.dolbySurround;
    const int acmod = channels.acmod;
    // Modes 0 to 2 are 1+1, mono and stereo, which need no downmix levels.
    if (o.extendedBsi1 && acmod > 2) {
        a52::ExtendedBsi1 x;
        x.dmixmod = o.stereoDownmix;
        // Without a centre, or below without surrounds, the levels keep the defaults of the
        // structure.
        if (HasCenter(acmod)) {
            x.ltrtcmixlev = o.ltrtCenterMix;
            x.lorocmixlev = o.loroCenterMix;
        }
        if (HasSurround(acmod)) {
            x.ltrtsurmixlev = SurroundLevelCode("-ltrtsmix", o.ltrtSurroundMix, warnings);
            x.lorosurmixlev = SurroundLevelCode("-lorosmix", o.loroSurroundMix, warnings);
        }
        b.xbsi1 = x;
    }
    if (o.extendedBsi2) {
        a52::ExtendedBsi2 x;
        // Modes 6 and 7 are the ones with two surrounds; the headphone flag is meant for 2/0
        // alone.
        x.dsurexmod = acmod >= 6 ? o.surroundExMode : 0;
        x.dheadphonmod = acmod == 2 ? o.headphoneMode : 0;
        x.adconvtyp = o.adConverterType;
        b.xbsi2 = x;
    }
    return s;
}

} // namespace

Ac3Settings MakeAc3Settings(const EncoderOptions& o, const ChannelChoice& channels, int sampleRate)
{
    Ac3Settings s;
    s.sampleRate = sampleRate;
    s.channelMask = channels.mask;
    // With -q the nominal rate only sets the bandwidth; frames take the size they need.
    const int kbps = o.vbrQuality ? BitRateForQuality(FullBandwidthChannels(channels.acmod)) : o.bitRateKbps;
    s.bitRate = std::int64_t(kbps) * 1000;
    s.core = CoreSettings(o, channels, sampleRate, kbps, s.warnings);
    return s;
}
