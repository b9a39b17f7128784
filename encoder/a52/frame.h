#pragma once
// One A/52 sync frame as the packer writes it: every field a decision has
// already fixed, with exponents as the decoder reconstructs them and the
// quantised mantissa codes. Nothing here decides anything.

#include <array>
#include <cstdint>
#include <optional>

namespace a52 {

inline constexpr std::array<int, 3> kSampleRates = {48000, 44100, 32000};   // by fscod
inline constexpr int kAudioBlocks = 6;                    // per sync frame
inline constexpr int kBlockSamples = 256;                 // new samples and coefficients per block
inline constexpr int kFrameSamples = kAudioBlocks * kBlockSamples;
inline constexpr int kMaxFullChannels = 5;
inline constexpr int kMaxChannels = kMaxFullChannels + 1; // LFE last
inline constexpr int kLfeBins = 7;
inline constexpr int kRematrixBands = 4;
inline constexpr int kCouplingSubbands = 18;              // of 12 bins from bin 37

// Channels carried at full bandwidth for each audio coding mode (acmod).
inline constexpr std::array<int, 8> kFullChannels = {2, 1, 2, 3, 3, 4, 4, 5};
// Of those, the front ones (left, centre, right as the mode has them; both of 1+1).
inline constexpr std::array<int, 8> kFrontChannels = {2, 1, 2, 3, 2, 3, 2, 3};

inline constexpr bool HasCentreMix(int acmod) { return (acmod & 1) && acmod != 1; }
inline constexpr bool HasSurroundMix(int acmod) { return (acmod & 4) != 0; }

// Coefficients coded for a full-bandwidth channel with bandwidth code `chbwcod`.
inline constexpr int EndBinForBandwidth(int chbwcod) { return 37 + 3 * (chbwcod + 12); }
// The coupling channel's bins: [CouplingStartBin(cplbegf), CouplingEndBin(cplendf)).
inline constexpr int CouplingStartBin(int cplbegf) { return 37 + 12 * cplbegf; }
inline constexpr int CouplingEndBin(int cplendf) { return 37 + 12 * (cplendf + 3); }

struct ExtendedBsi1 {
    int dmixmod = 0;
    int ltrtcmixlev = 4;
    int ltrtsurmixlev = 4;
    int lorocmixlev = 4;
    int lorosurmixlev = 4;
};

struct ExtendedBsi2 {
    int dsurexmod = 0;
    int dheadphonmod = 0;
    int adconvtyp = 0;
};

struct Bsi {
    int fscod = 0;                  // 0 = 48, 1 = 44.1, 2 = 32 kHz
    int frmsizecod = 0;             // odd: the padded 44.1 kHz size
    int bsmod = 0;
    int acmod = 2;
    int cmixlev = 0;                // written when there is a centre besides L and R
    int surmixlev = 0;              // written when there are surrounds
    int dsurmod = 0;                // written for 2/0
    bool lfeon = false;
    int dialnorm = 31;
    std::optional<int> compr;
    int dialnorm2 = 31;             // 1+1: the second channel's own
    std::optional<int> compr2;
    bool copyright = false;
    bool original = true;
    // Either extension makes the stream bsid 6 (alternate syntax), else bsid 8.
    std::optional<ExtendedBsi1> xbsi1;
    std::optional<ExtendedBsi2> xbsi2;

    int Bsid() const { return xbsi1 || xbsi2 ? 6 : 8; }
    int FullChannels() const { return kFullChannels[std::size_t(acmod & 7)]; }
    int Channels() const { return FullChannels() + (lfeon ? 1 : 0); }
};

// Delta bit allocation of one channel: segments of bands whose masking curve
// moves by whole 6 dB steps. Band counting starts at band 0; a segment may be
// empty (it only moves the band on).
inline constexpr int kMaxDeltaSegments = 8;
enum class DeltaMode : std::uint8_t { Keep = 0, New = 1, None = 2 };
struct DeltaSegments {
    int count = 0;
    std::array<std::uint8_t, kMaxDeltaSegments> offset{};  // bands after the previous segment's end
    std::array<std::uint8_t, kMaxDeltaSegments> length{};  // bands
    std::array<std::uint8_t, kMaxDeltaSegments> code{};    // deltba: 0..3 lower by 4..1 steps, 4..7 raise by 1..4
};
// The steps of 128 (6 dB) a deltba code moves the masking curve by.
constexpr int DeltaSteps(int code) { return code >= 4 ? code - 3 : code - 4; }

// Exponent strategy codes as written (chexpstr): 0 reuse, 1 D15, 2 D25, 3 D45.
struct ChannelBlock {
    std::uint8_t expstr = 0;
    std::uint8_t chbwcod = 0;       // full-bandwidth channels, with new exponents
    std::uint8_t gainrng = 0;
    std::uint8_t fsnroffst = 0;
    std::uint8_t fgaincod = 4;
    DeltaMode deltbae = DeltaMode::Keep;    // written when the block's deltbaie is set
    DeltaSegments delta;                    // with DeltaMode::New
    std::array<std::uint8_t, kBlockSamples> exps{};       // what the decoder reconstructs
    std::array<std::uint8_t, kBlockSamples> bap{};
    std::array<std::int16_t, kBlockSamples> mantissas{};  // codes, bap 1..15
};

// One coupled channel's coordinates as sent, per coupling band.
struct CouplingCoordCodes {
    int mstrcplco = 0;
    std::array<std::uint8_t, kCouplingSubbands> cplcoexp{};
    std::array<std::uint8_t, kCouplingSubbands> cplcomant{};
};

struct BitAllocCodes {
    int sdcycod = 2;
    int fdcycod = 1;
    int sgaincod = 1;
    int dbpbcod = 3;
    int floorcod = 7;
};

struct AudioBlock {
    std::array<bool, kMaxFullChannels> blksw{};
    std::array<bool, kMaxFullChannels> dithflag{true, true, true, true, true};
    std::optional<int> dynrng;
    std::optional<int> dynrng2;     // 1+1 only
    bool cplstre = false;           // block 0 must say whether coupling is in use
    // Coupling as in force for this block (written only with cplstre); phase flags stay off.
    bool cplinu = false;
    std::array<bool, kMaxFullChannels> chincpl{};
    int cplbegf = 0;
    int cplendf = 0;
    std::array<bool, kCouplingSubbands> cplbndstrc{};     // by subband: joined to the one below
    std::array<bool, kMaxFullChannels> cplcoe{};          // block 0 must send coordinates
    std::array<CouplingCoordCodes, kMaxFullChannels> cplco;
    bool cplleake = false;          // block 0 must send the leak initialisers
    int cplfleak = 0;
    int cplsleak = 0;
    ChannelBlock cpl;               // the coupling channel, by bin over its range
    bool rematstr = false;          // 2/0
    std::array<bool, kRematrixBands> rematflg{};
    bool baie = false;              // block 0 must carry the bit allocation parameters
    BitAllocCodes bitAlloc;
    bool snroffste = false;         // block 0 must carry the SNR offsets
    int csnroffst = 15;
    bool deltbaie = false;          // delta bit allocation modes follow (none in block 0 without them)
    std::array<ChannelBlock, kMaxChannels> channels;      // full-bandwidth channels, then LFE
};

// Number of coupling bands: the coupled subbands less those joined to the one below.
inline int CouplingBands(const AudioBlock& a)
{
    int bands = 1;
    for (int s = a.cplbegf + 1; s < a.cplendf + 3; ++s)
        bands += a.cplbndstrc[std::size_t(s)] ? 0 : 1;
    return bands;
}

struct Frame {
    Bsi bsi;
    std::array<AudioBlock, kAudioBlocks> blocks;
};

} // namespace a52
