#pragma once
// The ear model run over whole channels: a decode (delayed by the decoder's lag) against its
// reference, frame by frame. The noise is the spectrum of the difference of the two.

#include "decodedpcm.h"

#include <vector>

namespace quality {

struct ChannelScore {
    int frames = 0;         // frames judged (frames where both are digital silence are not)
    double meanNmr = 0.0;   // mean over frames of each frame's mean noise-to-mask ratio
    double rdf = 0.0;       // share of frames whose worst band is above +1.5 dB
    double signal = 0.0, error = 0.0;
    std::vector<double> decodedPower; // summed power per FFT bin, for the bandwidth
    std::vector<double> referencePower;
    std::vector<double> bandNmr;      // mean noise-to-mask ratio per band over the frames
    std::vector<double> bandCentreHz;

    double TotalNmrDb() const;
    double SnrDb() const;
};

// Judges channel `ch` over the bands between lowHz and highHz, in frames of fftSize samples.
ChannelScore ScoreChannel(const Pcm& reference, const Pcm& decoded, int ch, int lag, int rate, double lowHz,
                          double highHz, int fftSize);

// Several channels judged as one: the mean of their ratios, disturbed shares and spectra.
ChannelScore Combine(const std::vector<ChannelScore>& channels);

} // namespace quality
