#include "output/tracktitle.h"

#include <array>

std::string Ac3TrackTitle(int acmod, bool lfe, int kbps)
{
    // Front and surround counts say which channels there are; "N.M" is kept for the
    // arrangements whose count names them alone (3 channels could be 3/0 or 2/1).
    static constexpr std::array<const char*, 8> kNames = {"1+1", "1.", "2.", "3.", "2/1", "3/1", "2/2", "5."};
    const int mode = acmod >= 0 && acmod < 8 ? acmod : 2;
    std::string name = kNames[std::size_t(mode)];
    if (name.back() == '.')
        name += lfe ? "1" : "0";
    else if (lfe)
        name += "+LFE";
    std::string title = "AC-3 " + name;
    if (kbps > 0)
        title += " " + std::to_string(kbps) + " kbit/s";
    return title;
}
