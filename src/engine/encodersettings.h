#pragma once
#include <QString>
#include <QStringList>
#include <vector>

enum class TRateMode { Cbr, Vbr };

// Every encoder option the window offers, one field per option control, at its start value.
// Pick lists are item indexes; the three text fields keep their text unchanged.
struct EncoderSettings
{
    TRateMode RateMode = TRateMode::Cbr;      // rbCBR / rbVBR
    int CbrBitrate = 14;                      // cbCBR, "384"
    bool RateByChannels = false;              // cbCBR's menu: each file's rate from its channels
    QString VbrQuality = QStringLiteral("220"); // edVBR
    int DrcProfile = 5;                       // cbDRC, "Нет"
    int DialogNormalization = 31;             // cbDiagNorm, "31"
    bool MeasureLoudness = false;             // cbDiagNorm's menu: -dnorm auto instead
    int StereoDownmix = 0;                    // cbStereoDown
    int DolbySurroundMode = 0;                // cbDolbySur
    int CenterMixLevel = 0;                   // cbCenterMix1
    int LtRtCenterMixLevel = 4;               // cbCenterMix2
    int LoRoCenterMixLevel = 4;               // cbCenterMix3
    int SurroundMixLevel = 0;                 // cbSurroundMix1
    int LtRtSurroundMixLevel = 4;             // cbSurroundMix2
    int LoRoSurroundMixLevel = 4;             // cbSurroundMix3
    bool BandwidthFilter = false;             // chBandwidth
    bool LfeLowPassFilter = false;            // chLFELowPass
    bool DcHighPassFilter = false;            // chHighPass
    bool UseLfeChannel = false;               // chUseLFE
    int AudioCodingMode = 8;                  // cbAudioCoding, "Не выбрано"
    int BitAllocation = 0;                    // cbBitsAlloc
    bool ReadToEof = true;                    // chREOF
    QString Threads = QStringLiteral("0");    // edThread
    bool ExtendedBsi1 = false;                // chInfo1
    bool ExtendedBsi2 = false;                // chInfo2
    QString BandwidthCode = QStringLiteral("-1"); // edBandwidth
    int BlockSwitching = 0;                   // cbBlockSwitch
    int Rematrixing = 1;                      // cbReMatrix
    int SurroundExMode = 0;                   // cbEXMode
    int HeadphoneMode = 0;                    // cbHeadPhone
    int AdConverterType = 0;                  // cbConverter

    bool operator==(const EncoderSettings&) const = default;
};

// The items a pick list offers and the one selected at start.
struct PickList
{
    const char* control;
    QStringList items;
    int defaultIndex;
};

// Every option pick list of the window, keyed by control name.
const std::vector<PickList>& OptionPickLists();
// The items of one pick list; empty for an unknown name.
const QStringList& PickListItems(const char* control);

// Spin field ranges.
inline constexpr int VbrMin = 1, VbrMax = 1023;
inline constexpr int BandwidthMin = -2, BandwidthMax = 60;
// The thread counts the encoder accepts (0: one per core).
inline constexpr int ThreadsMin = 0, ThreadsMax = 256;
