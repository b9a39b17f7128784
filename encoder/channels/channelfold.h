#pragma once
// Every position a WAV channel mask can name, folded onto the positions a
// remix knows (left, centre, right, the surrounds, LFE), so that no channel
// of the input is left out of the encode.

#include "channels/remix.h"

#include <cstdint>
#include <string>

struct ChannelFold {
    bool possible = false;      // false when the mask names a position no WAV defines
    std::uint64_t mask = 0;     // the folded positions, a mask ChannelPositionsKnown accepts
    RemixMatrix matrix;         // [folded channel][WAV channel]; empty when the mask needs no folding
    std::string description;    // e.g. "FLC into FL, BC into SL and SR at -3.0 dB"
};

// Beside-centre channels join their front side, top channels the position
// below them, a back centre joins the surround pair when there is one, and a
// lone surround gets its partner. Channels that share a position take
// -3 dB each for two, and so on, so that their power adds up.
ChannelFold FoldChannels(std::uint64_t mask);

// matrix[out][in] of `second` applied after `first`.
RemixMatrix ComposeRemix(const RemixMatrix& second, const RemixMatrix& first);
