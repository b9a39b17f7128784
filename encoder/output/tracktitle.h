#pragma once
// The name an AC-3 track is given in a film: what it is, in the words players show.

#include <string>

// "AC-3 5.1 448 kbit/s", "AC-3 2.0 192 kbit/s", "AC-3 2/1 256 kbit/s"; `kbps` 0 (a
// variable rate) leaves the rate out.
std::string Ac3TrackTitle(int acmod, bool lfe, int kbps);
