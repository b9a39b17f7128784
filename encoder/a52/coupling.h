#pragma once
// Channel coupling: above a start frequency the coupled channels share one set
// of coefficients (the coupling channel) and keep only their energy per band
// (coupling coordinates). Decisions and arithmetic only; phase flags stay off.
//
// Per frame: ChooseCouplingLayout, CoherentCouplingStart, ChooseCouplingMix. Per block: FormCouplingChannel, then
// CouplingBandEnergies of each coupled channel and of the coupling channel.
// Per channel across the frame: ChooseCoordUpdates, then QuantizeCouplingCoords
// over the energies of each run of blocks sharing coordinates. The coupling
// channel's exponents go through the coupling variants in exponents.h, its
// mantissas through the usual bit allocation (start > 0, leaks from CouplingLeakInit).

#include "frame.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace a52 {

inline constexpr int kCplSubbands = 18;     // of 12 bins each, from bin 37 to 253
inline constexpr int kCplSubbandBins = 12;
inline constexpr int kCplFirstBin = 37;

// Subbands joined to the band below them: fine bands where hearing resolves
// more, wide ones at the top; indexed by subband from bin 37.
inline constexpr std::array<bool, kCplSubbands> kDefaultCplMerge = {
    false, false, false, false, false, false, false, false, true,
    false, true,  true,  false, true,  true,  true,  true,  true};

struct CouplingLayout {
    int begf = 0;  // cplbegf: first coupled subband
    int endf = 0;  // cplendf: the last coupled subband is endf + 2
    // cplbndstrc of the k-th coupled subband is merge[begf + k] (k >= 1).
    std::array<bool, kCplSubbands> merge = kDefaultCplMerge;

    int StartBin() const { return kCplFirstBin + kCplSubbandBins * begf; }
    int EndBin() const { return kCplFirstBin + kCplSubbandBins * (endf + 3); }
    int Subbands() const { return endf + 3 - begf; }
    int Bands() const;
    // Bins [BandStart(b), BandEnd(b)) of coupling band b.
    int BandStart(int band) const;
    int BandEnd(int band) const;
};

// Coupling for a frame of the given audio coding mode, rate and sample rate,
// whose channels would otherwise end at endBin; nullopt where coupling does not
// pay (one channel, dual mono, enough bits per channel, nothing to couple).
std::optional<CouplingLayout> ChooseCouplingLayout(int acmod, int bitrateKbps, int fscod, int endBin);

// Subbands from the first coupled bin needed to reach endBin (rounded up to a whole subband).
inline constexpr int CouplingSubbandsTo(int endBin) {
    return (endBin - kCplFirstBin + kCplSubbandBins - 1) / kCplSubbandBins;
}

// The coupling end code (cplendf) whose last subband reaches endBin, or the last there is.
inline constexpr int CouplingEndfReaching(int endBin) {
    constexpr int kLastBin = 253, kLastEndf = 15;
    return std::min(CouplingSubbandsTo(std::min(endBin, kLastBin)) - 3, kLastEndf);
}

// A layout with no subbands yet, ending on the subband edge at or past endBin, for
// CoherentCouplingStart to open downwards where the rate itself does not couple;
// nullopt for one channel or dual mono.
std::optional<CouplingLayout> EmptyCouplingLayout(int acmod, int endBin);

// The first coupled subband for a frame whose channels are channels[block * count + ch]
// (256 coefficients each): from layout.begf downwards, a subband joins while no channel
// differs from its best fit to the channels' sum by more than a small share of its
// energy. Channels that are scaled copies of each other lose nothing to coupling, so
// their bits go elsewhere; channels that differ keep the layout's start. Silent
// subbands pass, but the start moves only to one that holds sound.
// No subband below `lowest` joins.
int CoherentCouplingStart(const CouplingLayout& layout, std::span<const float* const> channels, int count,
                          int lowest = 0);

// The channels (a bit each) left out of coupling in a frame whose channels are
// channels[block * count + ch], the first `fronts` of them the front channels, which always
// couple. Rebuilt from a sum that is mostly the fronts, a surround of its own (film
// ambience, applause) loses most of its treble and lends it to the fronts: where over the
// layout's bins less than a quarter of a surround's energy follows the fronts' sum, it is
// coded alone. And where the fronts alone would couple from lower down than with the
// surrounds still in (fronts that are copies of each other, surrounds that are not), every
// surround is. `lowest` as for CoherentCouplingStart.
// With `centre` (three fronts), the centre is tested likewise against the sum of left and
// right: a film's dialogue, rebuilt from a sum of the music, lost its treble to the fronts
// (on 3/2 film mixes at 256-448 kbit/s the centre's noise-to-mask ratio fell 1-3 dB by both
// ear models coded alone, and the whole mix's 0.1-0.5 dB).
unsigned ChannelsLeftOutOfCoupling(const CouplingLayout& layout, std::span<const float* const> channels, int count,
                                   int fronts, int lowest = 0, bool centre = false);

using CplBandValues = std::array<float, kCplSubbands>;   // per coupling band

// How the coupled channels mix into the coupling channel: each channel's weight per bin
// (one value over each band) and a scale for the frame.
struct CouplingMix {
    std::array<std::array<float, kBlockSamples>, kMaxFullChannels> weight{};
    float scale = 1.0f;
};

// The mix for a frame whose coupled channels are channels[block * count + ch], given each
// channel's energy per band over the frame. In each band a channel weighs the fourth root
// of the loudest channel's energy over its own: what a channel loses to coupling shrinks as
// its share of the sum grows; a plain sum lets the loudest channel take the band, equal
// shares suit channels each heard against its own level, and halfway between did best on
// the 5.1 mixes. The weights are then scaled alike so that the weighted sum keeps the plain
// sum's energy (the coupling channel costs what it did), and the frame is scaled below 1
// where the sum would leave the mantissas' range in some block.
void ChooseCouplingMix(const CouplingLayout& layout, std::span<const CplBandValues> channelEnergy,
                       std::span<const float* const> channels, int count, CouplingMix& mix);

// The coupling channel over the layout's bins: the coupled channels (each 256
// coefficients, indexed by bin) summed, through `mix` when given; bins outside are left
// alone. The sum, not the mean: the allocation then gives the coupling channel about the
// bits its loudest member would get (the mean, quieter, got too few).
void FormCouplingChannel(const CouplingLayout& layout, std::span<const float* const> channels,
                         std::span<float> cpl, const CouplingMix* mix = nullptr);

// Energy per coupling band of one channel's (or the coupling channel's) coefficients.
void CouplingBandEnergies(const CouplingLayout& layout, std::span<const float> coefs, CplBandValues& energy);

// One channel's coordinates as sent (mstrcplco, cplcoexp, cplcomant per band)
// and the gain a decoder applies to the coupling channel in each band (x8 included).
struct CouplingCoords {
    int mstr = 0;
    std::array<std::uint8_t, kCplSubbands> exp{};
    std::array<std::uint8_t, kCplSubbands> mant{};
    CplBandValues gain{};
};

// The gain a decoder makes of one band's codes.
float CouplingGain(int exp, int mant, int mstr);

// Coordinates that give the channel its energy back: gain^2 * cplEnergy = channelEnergy.
void QuantizeCouplingCoords(const CouplingLayout& layout, const CplBandValues& channelEnergy,
                            const CplBandValues& cplEnergy, CouplingCoords& out);

// Blocks that send new coordinates for one channel (block 0 always), from the
// per-block band energies of the channel and of the coupling channel.
std::array<bool, 6> ChooseCoordUpdates(const CouplingLayout& layout, const std::array<CplBandValues, 6>& channelEnergy,
                                       const std::array<CplBandValues, 6>& cplEnergy);

// What a decoder makes of a coupled channel's bins from the (decoded) coupling channel.
void Decouple(const CouplingLayout& layout, std::span<const float> cpl, const CouplingCoords& coords,
              std::span<float> out);

}  // namespace a52
