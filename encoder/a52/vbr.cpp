#include "vbr.h"

#include "framepack.h"

namespace a52 {

int SmallestRateIndexFor(int fscod, int sideBits, int mantissaBits)
{
    const int last = int(kBitRatesKbps.size()) - 1;
    for (int rate = 0; rate < last; ++rate)
        if (8 * FrameBytes(fscod, 2 * rate) - sideBits >= mantissaBits)
            return rate;
    return last;
}

} // namespace a52
