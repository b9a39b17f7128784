#pragma once
// Fitting the decoder's masking curve to the psychoacoustic model's thresholds:
// delta bit allocation where the curve strays from them by whole 6 dB steps,
// and each channel's fine SNR offset relative to the others, so that the noise
// of every channel sits as far below what the ear tolerates. Decisions only.

#include "bitalloc.h"
#include "psymodel.h"

#include <span>

namespace a52 {

// Segments for one channel-block whose masking curve `mask` covers bins
// [0, end): bands where the curve is a step or more above or below the model's
// thresholds (beyond the channel's typical distance) and where bits are or
// would be spent move back toward them. Count 0 when no band needs it.
DeltaSegments ChooseDeltaSegments(const ChannelMask& mask, const BandLevels& heard, int end);

// The decoder's masking curve guards the single-bin bands (the first 28, below
// about 2.6 kHz at 48 kHz) more closely than the ear asks, and the treble (about
// 8-14.7 kHz: bands 41-45 at 48 kHz, 41-46 at 44.1, 44-49 at 32) less closely:
// segments raising it one step (6 dB) over the first and, with `lowerTreble`,
// lowering it one step over the second.
// The relief may cover only the first `relievedBands` of them, or none (then, with no
// treble lowered either, the correction has no segments).
inline constexpr int kSingleBinBands = 28;
DeltaSegments CurveCorrection(int fscod, bool lowerTreble, int relievedBands = kSingleBinBands);

// The single-bin bands CurveCorrection should raise in a channel: all of them, or only the
// lower half where the upper (about 1.3-2.6 kHz) holds a tenth or less of the energy the
// channel codes above it (a glockenspiel's partials over a celesta, a kit's cymbals). The
// few partials the upper half then holds are heard against little else, and a curve a
// step higher left them without bits: the glockenspiel recording was 0.2-0.7 dB (FFT ear
// model) and 0.5-1.8 dB (gammatone) behind ffmpeg at stereo 160-256 kbit/s, 0.5-0.9 ahead
// with it. A quarter cost generated castanets 0.2 dB, and the limit taken bin for bin
// (3 dB) the harpsichords 0.3.
int RelievedBands(const BlockCoefs& coefs, int end);

// The single-bin bands a channel may have relieved at all, by its place and the bit rate.
// In 3/2, at the rates films use, the relief took bits from where film mixes need them:
// - none in the surrounds from 256 kbit/s, whose ambience and reverberation sit in the low
//   mids: at 256-448 kbit/s the gammatone ear model gained 0.1-0.25 dB on recorded and
//   generated mixes alike and the worst recorded mix 0.1-0.2 dB by both models; the FFT
//   model's mean moved by 0.1 dB or less (at 192-224 the surrounds took the centre's bits:
//   its worst mix came 0.3 dB behind ffmpeg's centre without their relief);
// - the centre's lowest 10 only at 192-448: the centre gained 0.2-0.8 dB by both models,
//   and the dialogue of a mix with reverberant fronts came level with ffmpeg's by the FFT
//   model (0.4 dB behind with all 28, 1.2 with none; at 192 an upmix's centre 0.2 dB nearer);
// - none in the fronts at 448 (the FFT model lost 0.15 dB, the gammatone model gained 0.2
//   on recorded mixes; at 384 and 512-640 the two did not agree, and the relief stays).
// All of them elsewhere.
int ReliefForChannel(int acmod, int channel, int kbps);

// The bands [first, last] of the treble CurveCorrection lowers at a sample rate.
struct BandRange {
    int first, last;
};
BandRange CorrectedTreble(int fscod);

// Whether a channel's treble (the bands CorrectedTreble names, within its coded bins
// [0, end)) is quiet enough for lowering the curve there to pay: loud treble (cymbals,
// a bright mix) takes more bits at the lowered curve than the other bands can spare.
bool TrebleWorthLowering(int fscod, const BlockCoefs& coefs, int end);

// How far the masking curve lies above the thresholds in the bands the ear hears,
// as a power mean over all the bins that get bits (allocation units), gathered
// over a channel's blocks: bits spent where nothing is heard count against it.
class MaskExcess {
public:
    void Add(const ChannelMask& mask, const BandLevels& heard, int start, int end);
    bool Empty() const { return weight_ == 0; }
    int Units() const;

private:
    double sum_ = 0;
    double weight_ = 0;
};

// Fine offset steps per channel, centred on zero within [-8, 7]: a channel
// whose curve lies higher above its thresholds gets more (half the distance).
// Channels with no excess measured get the middle.
void SpreadFineOffsets(std::span<const MaskExcess> excess, std::span<int> spread);

}  // namespace a52
