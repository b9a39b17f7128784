#pragma once
// One A/52 sync frame as the packer writes it: every field a decision has
// already fixed, with exponents as the decoder reconstructs them and the
// quantised mantissa codes. Nothing here decides anything.

#include <array>
#include <cstdint>
#include <optional>

namespace a52 {

inline constexpr int kAudioBlocks = 6;                    // per sync frame
inline constexpr int kBlockSamples = 256;                 // new samples and coefficients per block
inline constexpr int kFrameSamples = kAudioBlocks * kBlockSamples;
inline constexpr int kMaxFullChannels = 5;
inline constexpr int kMaxChannels = kMaxFullChannels + 1; // LFE last
inline constexpr int kLfeBins = 7;
inline constexpr int kRematrixBands = 4;

// Channels carried at full bandwidth for each audio coding mode (acmod).
inline constexpr std::array<int, 8> kFullChannels = {2, 1, 2, 3, 3, 4, 4, 5};

inline constexpr bool HasCentreMix(int acmod) { return (acmod & 1) && acmod != 1; }
inline constexpr bool HasSurroundMix(int acmod) { return (acmod & 4) != 0; }

// Coefficients coded for a full-bandwidth channel with bandwidth code `chbwcod`.
inline constexpr int EndBinForBandwidth(int chbwcod) { return 37 + 3 * (chbwcod + 12); }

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

// Exponent strategy codes as written (chexpstr): 0 reuse, 1 D15, 2 D25, 3 D45.
struct ChannelBlock {
    std::uint8_t expstr = 0;
    std::uint8_t chbwcod = 0;       // full-bandwidth channels, with new exponents
    std::uint8_t gainrng = 0;
    std::uint8_t fsnroffst = 0;
    std::uint8_t fgaincod = 4;
    std::array<std::uint8_t, kBlockSamples> exps{};       // what the decoder reconstructs
    std::array<std::uint8_t, kBlockSamples> bap{};
    std::array<std::int16_t, kBlockSamples> mantissas{};  // codes, bap 1..15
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
    bool rematstr = false;          // 2/0
    std::array<bool, kRematrixBands> rematflg{};
    bool baie = false;              // block 0 must carry the bit allocation parameters
    BitAllocCodes bitAlloc;
    bool snroffste = false;         // block 0 must carry the SNR offsets
    int csnroffst = 15;
    std::array<ChannelBlock, kMaxChannels> channels;      // full-bandwidth channels, then LFE
};

struct Frame {
    Bsi bsi;
    std::array<AudioBlock, kAudioBlocks> blocks;
};

} // namespace a52
