#include "bandwidth.h"

#include <algorithm>

namespace a52 {

int VariableBandwidthCode(int nominalCode, int snrIndexAtNominal)
{
    const int shift = (snrIndexAtNominal - bandwidth::kReferenceSnrIndex) / bandwidth::kIndexPerCode;
    return std::clamp(nominalCode + shift, std::max(0, nominalCode - bandwidth::kNarrowestBelowNominal), 60);
}

} // namespace a52
