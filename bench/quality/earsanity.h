#pragma once

namespace quality {

// Cases whose outcome both ear models must get right (identical signals, noise at the mask, noise
// in empty bands, a larger error, noise before an attack); prints each and returns 1 if any is off.
int RunSanity();

} // namespace quality
