#pragma once
// Variable bit rate: the frame size a frame needs to reach its quality target.

namespace a52 {

// The smallest bit rate index (into kBitRatesKbps) whose frame at `fscod` holds
// `sideBits` of side information and `mantissaBits` of mantissas; the largest
// when none does. Frames keep the unpadded size at 44.1 kHz.
int SmallestRateIndexFor(int fscod, int sideBits, int mantissaBits);

} // namespace a52
