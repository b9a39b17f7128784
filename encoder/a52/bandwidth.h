#pragma once
// Variable bandwidth: a frame's bandwidth code from the bits its material leaves.
//
// The frame is first fitted at the nominal code; the SNR index the search reaches
// there says how much room the material leaves. Above the reference quality the
// band widens, below it narrows, one code (3 bins) per kIndexPerCode steps of
// the SNR index, so dense passages trade treble for a cleaner band and sparse
// ones get the treble back.

namespace a52 {

namespace bandwidth {
// csnroffst 17, fsnroffst 0: the masking curve lowered by about 6 dB.
inline constexpr int kReferenceSnrIndex = 17 * 16;
inline constexpr int kIndexPerCode = 3;
// How far below the nominal code a dense passage may go.
inline constexpr int kNarrowestBelowNominal = 24;
} // namespace bandwidth

int VariableBandwidthCode(int nominalCode, int snrIndexAtNominal);

} // namespace a52
