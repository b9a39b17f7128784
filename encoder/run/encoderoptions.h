#pragma once
// What one encode is asked for, checked and normalised: the command line's switches.

#include <optional>
#include <string>
#include <vector>

struct EncoderOptions {
    int bitRateKbps = 384;             // -b
    std::optional<int> vbrQuality;     // -q: variable bit rate at this SNR index
    int drcProfile = 5;                // -dynrng: 5 = none
    std::optional<int> dialnorm;       // -dnorm, in dB below full scale (0..31)
    bool dialnormAuto = false;         // -dnorm auto: from the input's measured loudness
    int stereoDownmix = 0;             // -dmixmod
    int dolbySurround = 0;             // -dsur
    int centerMix = 0;                 // -cmix
    int ltrtCenterMix = 4;             // -ltrtcmix
    int loroCenterMix = 4;             // -lorocmix
    int surroundMix = 0;               // -smix
    int ltrtSurroundMix = 4;           // -ltrtsmix
    int loroSurroundMix = 4;           // -lorosmix
    bool bandwidthFilter = false;      // -bwfilter
    bool lfeFilter = false;            // -lfefilter
    bool dcFilter = false;             // -dcfilter
    std::optional<bool> lfe;           // -lfe
    std::optional<int> audioCodingMode; // -acmod
    bool fastBitAllocation = false;    // -fba
    bool readToEof = false;            // -readtoeof
    int threads = 0;                   // -threads: 0 = one per core
    bool extendedBsi1 = false;         // -xbsi1
    bool extendedBsi2 = false;         // -xbsi2
    int bandwidthCode = -1;            // -w: -1 automatic, -2 variable
    bool blockSwitching = false;       // -s
    bool rematrixing = true;           // -m
    int surroundExMode = 0;            // -dsurexmod
    int headphoneMode = 0;             // -dheadphon
    int adConverterType = 0;           // -adconvtyp
    int outputRate = 0;                // -rate: 0 = the input's (or its family's)
    std::optional<int> track;          // -track: the stream of a media file; absent: its best audio stream
    bool keepSource = true;            // -keepsource: a film output keeps the track the AC-3 was made from
    std::string input;
    std::string output;
};

// Warnings that follow from the switches alone (the input is not needed).
std::vector<std::string> SwitchWarnings(const EncoderOptions& options);

// The constant bit rate used when variable bit rate is asked for.
int BitRateForQuality(int fullBandwidthChannels);
