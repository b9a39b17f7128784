#pragma once
// What the strategies outside the frame encoder decided for one frame: which
// blocks switch to short transforms, the gain words, and how the frame's size,
// bandwidth and SNR search are chosen. Decisions only; the frame encoder turns
// them into fields.

#include "frame.h"

#include <array>
#include <optional>

namespace a52 {

struct FrameControls {
    // Per block, per full-bandwidth channel: two short transforms.
    std::array<std::array<bool, kMaxFullChannels>, kAudioBlocks> blksw{};
    // Per block: a long block holding an onset, whose noise its window spreads before it.
    std::array<bool, kAudioBlocks> onset{};
    // Per block: the block before one holding an onset, whose window ends just before it.
    std::array<bool, kAudioBlocks> leadIn{};
    // Gain words of each block (both programmes of 1+1) and of the frame, when written.
    std::optional<std::array<int, kAudioBlocks>> dynrng;
    std::optional<int> compr;
    // Variable bit rate: the SNR index (csnroffst * 16 + fsnroffst) each frame must
    // reach; the frame takes the smallest size that does (up to 640 kbit/s).
    std::optional<int> qualityTarget;
    // This frame codes every channel on its own even where the rate calls for coupling.
    bool noCoupling = false;
    // This frame's bandwidth code instead of the setup's.
    std::optional<int> bandwidthCode;
    // Variable bandwidth: each frame's bandwidth code follows the bits it leaves.
    bool variableBandwidth = false;
    // Quicker bit allocation: fewer exponent sets, and an SNR search that settles
    // within a few fine steps of the best.
    bool fastSearch = false;
};

} // namespace a52
