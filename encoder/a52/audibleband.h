#pragma once
// The audible bandwidth of a frame: treble that a listener at the usual level
// would not hear (below the threshold in quiet, with a margin for the bins a
// band of hearing gathers) needs no bits. Automatic bandwidth narrows to the
// highest bin that is heard, so the bits go to the bands that are; treble that
// is heard (a bell's partials) keeps the full band, and a few clearly heard
// bins just above it (a pipe's partial) widen it.

#include "psymodel.h"

#include <array>
#include <span>

namespace a52 {

class AudibleBandwidth {
public:
    // `summed`: a bin counts against the threshold less the band of hearing's gathering
    // (see the source); otherwise against it less a flat margin.
    explicit AudibleBandwidth(int fscod, bool summed = true);

    // The narrowest bandwidth code in [lowest, nominal] whose band holds every
    // heard bin of the channels' blocks.
    int Code(std::span<const BlockCoefs* const> channels, int nominal, int lowest) const;

    // A code in [nominal, highest] whose band takes the heard bins above nominal's
    // where they are few and one of them is clearly heard: partials, cheap to code and
    // heard when cut; dense treble (noise, a string section) keeps nominal.
    int Widen(std::span<const BlockCoefs* const> channels, int nominal, int highest) const;

private:
    std::array<float, kBlockSamples> heard_{};  // per bin: the least energy that counts
};

}  // namespace a52
