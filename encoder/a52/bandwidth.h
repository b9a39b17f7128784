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
// csnroffst 12, fsnroffst 8: the masking curve raised by about 7.5 dB, where a
// dense passage at a low rate per channel lands.
inline constexpr int kReferenceSnrIndex = 12 * 16 + 8;
inline constexpr int kIndexPerCode = 3;
// How far below the nominal code a dense passage may go.
inline constexpr int kNarrowestBelowNominal = 24;
} // namespace bandwidth

int VariableBandwidthCode(int nominalCode, int snrIndexAtNominal);

} // namespace a52
