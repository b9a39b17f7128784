#pragma once
// Encodes one sync frame: drives the transform, rematrixing, exponents, the
// SNR offset search that fills the frame, quantisation and packing. Holds no
// state from one frame to the next; the caller hands in the overlap.

#include "audibleband.h"
#include "bitalloc.h"
#include "coupling.h"
#include "exponents.h"
#include "framecontrols.h"
#include "frame.h"
#include "framepack.h"
#include "maskfit.h"
#include "psymodel.h"
#include "transform.h"

#include <cstdint>
#include <optional>
#include <span>

namespace a52 {

// From this rate per channel bits are plentiful: every frame keeps the rate's band and
// couples only as the rate does (copies coupled or treble left out would cost SNR for
// nothing), and the decoder's curve is left as it is over the treble.
inline constexpr int kPlentifulKbpsPerChannel = 160;

struct FrameSetup {
    Bsi bsi;                      // fscod, acmod, lfeon and the programme fields
    int rateIndex = 14;           // into kBitRatesKbps
    int bandwidthCode = 48;       // chbwcod of every full-bandwidth channel
    bool rematrixing = true;      // 2/0 only
    bool coupling = true;         // where the bit rate per channel calls for it
    // The psychoacoustic model steers the allocation: each channel's fine SNR offset
    // (off by default: on the ear model's tuning material it moved the mean NMR by
    // less than 0.1 dB and cost 40 % more time on 5.1).
    bool shapeMasks = false;
    // ... and delta bit allocation toward its thresholds (off: on the same material
    // it cost 0.4-1 dB NMR on average).
    bool deltaBitAllocation = false;
    // The decoder's curve raised a step over the lowest bands and, at rates that can
    // afford it, lowered a step over the treble (without the model's deltas).
    bool lowBandRelief = true;
    // Automatic bandwidth where bits are scarce: frames whose treble is not heard narrow
    // to what is, and channels that are copies couple even where the rate would not.
    bool audibleBandwidth = false;
};

// Samples one frame's transforms read per channel: the previous frame's last
// block, then the frame's own six.
inline constexpr int kFrameInputSamples = kBlockSamples + kFrameSamples;

// frmsizecod of frame `frameIndex`: at 44.1 kHz frames carry an extra word
// whenever the words sent so far fall a whole word behind the bit rate.
int FrameSizeCode(int fscod, int rateIndex, std::int64_t frameIndex);
// Bytes of the stream before frame `frameIndex`.
std::int64_t StreamBytesBefore(int fscod, int rateIndex, std::int64_t frameIndex);

class FrameEncoder {
public:
    explicit FrameEncoder(const FrameSetup& setup);

    // `input[ch]`: kFrameInputSamples samples of each channel in A/52 order
    // (LFE last). Returns the frame, or nothing when the bit rate cannot
    // carry even the frame's side information.
    std::span<const std::uint8_t> Encode(std::span<const float* const> input, std::int64_t frameIndex);

    // Decisions for the next Encode (block switching, gain words, VBR, bandwidth, search).
    void SetControls(const FrameControls& controls) { controls_ = controls; }
    // The SNR index (csnroffst * 16 + fsnroffst) the last frame reached.
    int LastSnrIndex() const { return lastSnr_; }
    // The fields of the frame the last Encode packed.
    const Frame& LastFrame() const { return frame_; }

private:
    struct Channel {
        std::array<std::array<float, kBlockSamples>, kAudioBlocks> coefs;
        std::array<std::array<std::uint8_t, kBlockSamples>, kAudioBlocks> exps;
        std::array<ExpStrategy, kAudioBlocks> strategy;
        std::array<ChannelMask, kAudioBlocks> masks;              // blocks that send exponents
        std::array<MantissaCounts, kAudioBlocks> bapCounts;       // the same blocks
        std::array<BandLevels, kAudioBlocks> heard;               // the model's levels and thresholds
        int fineSpread = 0;                                       // fine SNR steps against the frame's
        int start = 0;                                            // coded bins [start, end)
        int end = 0;
        bool lfe = false;
        int ownBandCode = kNoOwnBand;                             // a surround's own band, when narrower
    };
    static constexpr int kNoOwnBand = 99;
    // The coupling channel sits after the others.
    static constexpr int kCoupling = kMaxChannels;

    void Analyse(std::span<const float* const> input);
    void Couple();
    // Coupling as `layout` says (or none), the coupling channel's bins with it.
    void UseLayout(const std::optional<CouplingLayout>& layout);
    // The frame's bandwidth down to its audible treble, or up to a few clearly heard
    // bins above it, coupling ending there too.
    void FollowAudibleBand();
    // Each surround's own band, at or below the frame's (Channel::ownBandCode).
    void FollowOwnBands();
    bool CentreStaysApart() const;
    // Coupling from lower down where the channels are scaled copies of each other; with
    // `onlyCoherent` the layout starts empty (the rate would not couple) and opens less far.
    void StartCouplingWhereCoherent(bool onlyCoherent);
    // Surrounds that do not follow the fronts stay out of coupling (uncoupled_).
    void LeaveOutIncoherentSurrounds(bool onlyCoherent);
    // The coefficients of the coupled channels, block by block (all[block * count + i]); their count.
    int CoupledCoefs(std::array<const float*, kAudioBlocks * kMaxFullChannels>& all) const;
    bool InCoupling(int c) const { return layout_ && c < fullChannels_ && !(uncoupled_ >> c & 1); }
    void Rematrix();
    void CodeExponents(bool cheapest);
    void FillSideInfo(std::int64_t frameIndex);
    // The frame's mantissa bits at an SNR index, counted without storing any bap.
    int MantissaBitsAt(int snr);
    void CountMantissasAt(int snr, int c);
    int CountedMantissaBits();
    // Raises single channels a fine step each with what the search left of `budget`.
    void SpendLeftover(int snr, int budget);
    // The lowest SNR index of any channel at frame-wide index `snr`.
    int LowestChannelSnr(int snr) const;
    // The bap of every block and the SNR offsets that give them.
    void Allocate(int snr);
    // The model's thresholds of every channel (before rematrixing).
    void Listen();
    void ComputeMasks();
    // Delta bit allocation and the channels' fine offsets from the model's thresholds.
    void ShapeMasks();
    // The decoder's curve moved toward the ear over the lowest bands and the treble.
    void CorrectCurve();
    // A channel's SNR index in a block whose frame-wide index is `blockSnr`: the
    // coarse offset stays shared, the fine one moves by the channel's spread.
    int ChannelSnrIndex(int blockSnr, int c) const;
    // Fine SNR steps a channel always gets above the others.
    int CentreLift(int c) const;
    // Exponents, side information, masks and the SNR search at the current
    // bandwidth; the SNR index reached, or -1 when not even the side information fits.
    int Fit(std::int64_t frameIndex);
    // Side information and masking curves for the exponents coded; the side information's bits.
    int PrepareAllocation(std::int64_t frameIndex);
    // The highest SNR index whose mantissas fit `budget`.
    int SearchSnr(int budget);
    void ChooseVariableBandwidth(std::int64_t frameIndex);
    void SetBandwidth(int code);
    // Whether channel `c` (the coupling channel: any coupled one) switches in block `b`.
    bool Switches(int b, int c) const;
    // Blocks (bit b for block b) where channel `c` must start a new exponent set.
    unsigned BlocksStartingSets(int c) const;
    void ApplyGainWords();
    // Blocks around an attack get a higher SNR offset than the frame's.
    int BlockSnrIndex(int snr, int block) const;
    void MarkSnrChanges();
    void Quantise();
    // Coded channels: the full-bandwidth ones and LFE, then the coupling channel when in use.
    int CodedChannels() const { return layout_ ? kCoupling + 1 : channels_; }
    bool Coded(int c) const { return c < channels_ || (layout_ && c == kCoupling); }
    ChannelBlock& Slot(int block, int c);

    FrameSetup setup_;
    BitAllocParams params_;
    int channels_ = 0;
    int fullChannels_ = 0;
    std::optional<CouplingLayout> layout_;
    unsigned uncoupled_ = 0;                // full-bandwidth channels left out of it this frame, a bit each
    Transform transform_;
    PsyModel psy_;
    AudibleBandwidth audible_;
    std::array<Channel, kMaxChannels + 1> ch_;
    std::array<std::array<bool, kRematrixBands>, kAudioBlocks> remat_{};
    Frame frame_;
    FrameControls controls_;
    int lastSnr_ = 0;
    int countedSnr_ = -1;                   // the index the channels' mantissa counts hold
    std::int64_t bapSixths_ = 0;            // the last count's mantissa bits in sixths, as if never grouped
    bool relieve_ = true;                   // the curve's correction, unless the frame has bits to spare
    bool lowerTreble_ = false;              // ... with the treble's part: rates with bits for it
    bool boostAttacks_ = true;              // off when the frame falls back to the cheapest exponents
    std::optional<int> nominalBandwidth_;   // the setup's code, while frames vary it
    std::optional<std::optional<CouplingLayout>> nominalLayout_;  // the setup's coupling, likewise
    std::array<std::uint8_t, kMaxFrameBytes> out_{};
};

} // namespace a52
