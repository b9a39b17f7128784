#include "ac3settings.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::array<const char*, 3> kCenterLevels = {"0.7071", "0.5946", "0.5"};
constexpr std::array<const char*, 3> kSurroundLevels = {"0.7071", "0.5", "0"};
// Extended mix level codes 0..7: +3, +1.5, 0, -1.5, -3, -4.5, -6 dB, -inf.
constexpr std::array<const char*, 8> kExtendedLevels = {"1.4142", "1.1892", "1", "0.8409",
                                                        "0.7071", "0.5946", "0.5", "0"};
constexpr std::array<const char*, 8> kExtendedLevelNames = {"+3 dB", "+1.5 dB", "0 dB", "-1.5 dB",
                                                            "-3 dB", "-4.5 dB", "-6 dB", "-inf dB"};

// Surround codes 0..2 (above -1.5 dB) are reserved in AC-3.
int SurroundLevelCode(const char* name, int code, std::vector<std::string>& warnings)
{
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
    s.bandwidthCode = o.bandwidthCode >= 0 ? o.bandwidthCode : -1;
    s.rematrixing = o.rematrixing;
    s.drcProfile = o.drcProfile;
    s.blockSwitching = o.blockSwitching;
    s.fastBitAllocation = o.fastBitAllocation;
    s.variableBandwidth = o.bandwidthCode == -2;
    s.quality = o.vbrQuality;
    a52::Bsi& b = s.bsi;
    b.dialnorm = o.dialnorm ? std::max(1, *o.dialnorm) : 31;
    b.dialnorm2 = b.dialnorm;
    b.cmixlev = o.centerMix;
    b.surmixlev = o.surroundMix;
    b.dsurmod = o.dolbySurround;
    const int acmod = channels.acmod;
    if (o.extendedBsi1 && acmod > 2) {
        a52::ExtendedBsi1 x;
        x.dmixmod = o.stereoDownmix;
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
        x.dsurexmod = acmod >= 6 ? o.surroundExMode : 0;
        x.dheadphonmod = acmod == 2 ? o.headphoneMode : 0;
        x.adconvtyp = o.adConverterType;
        b.xbsi2 = x;
    }
    return s;
}

} // namespace

int CutoffForBandwidthCode(int code, int sampleRate)
{
    const std::int64_t numerator = std::int64_t(73 + 3 * code) * sampleRate;
    return int((numerator + 511) / 512);
}

Ac3Settings MakeAc3Settings(const EncoderOptions& o, const ChannelChoice& channels, int sampleRate)
{
    Ac3Settings s;
    s.sampleRate = sampleRate;
    s.channelMask = channels.mask;
    s.bitRate = std::int64_t(o.bitRateKbps) * 1000;
    // Until the core is the only encoder, ZARVO_AC3_ENCODER=libavcodec brings back the old one.
    const char* chosen = std::getenv("ZARVO_AC3_ENCODER");
    s.useCore = !(chosen && std::strcmp(chosen, "libavcodec") == 0);
    if (o.vbrQuality) {
        // The core's nominal rate only sets the bandwidth; frames take the size they need.
        const int kbps = BitRateForQuality(FullBandwidthChannels(channels.acmod));
        s.bitRate = kbps * 1000;
        if (!s.useCore)
            s.warnings.push_back("variable bit rate (-q " + std::to_string(*o.vbrQuality) +
                                 ") is not available: encoding at a constant " + std::to_string(kbps) + " kbit/s");
    }
    if (!s.useCore)
        for (std::string& warning : CoreOnlyWarnings(o))
            s.warnings.push_back(std::move(warning));
    if (o.bandwidthCode >= 0)
        s.cutoffHz = CutoffForBandwidthCode(o.bandwidthCode, sampleRate);

    auto set = [&](const char* key, std::string value) { s.privateOptions.emplace_back(key, std::move(value)); };
    const int acmod = channels.acmod;
    if (o.dialnorm)
        set("dialnorm", std::to_string(-std::max(1, *o.dialnorm)));
    set("stereo_rematrixing", o.rematrixing ? "1" : "0");
    if (HasCenter(acmod))
        set("center_mixlev", kCenterLevels[o.centerMix]);
    if (HasSurround(acmod))
        set("surround_mixlev", kSurroundLevels[o.surroundMix]);
    if (acmod == 2)
        set("dsur_mode", std::to_string(o.dolbySurround));

    if (o.extendedBsi1) {
        if (acmod > 2)
            set("dmix_mode", std::to_string(o.stereoDownmix));
        if (HasCenter(acmod)) {
            set("ltrt_cmixlev", kExtendedLevels[o.ltrtCenterMix]);
            set("loro_cmixlev", kExtendedLevels[o.loroCenterMix]);
        }
        if (HasSurround(acmod)) {
            set("ltrt_surmixlev", kExtendedLevels[SurroundLevelCode("-ltrtsmix", o.ltrtSurroundMix, s.warnings)]);
            set("loro_surmixlev", kExtendedLevels[SurroundLevelCode("-lorosmix", o.loroSurroundMix, s.warnings)]);
        }
    }
    if (o.extendedBsi2) {
        if (acmod >= 6)
            set("dsurex_mode", std::to_string(o.surroundExMode));
        if (acmod == 2)
            set("dheadphone_mode", std::to_string(o.headphoneMode));
        set("ad_conv_type", std::to_string(o.adConverterType));
    }
    std::vector<std::string> repeated; // the same warnings again: say them once
    s.core = CoreSettings(o, channels, sampleRate, int(s.bitRate / 1000), repeated);
    return s;
}
