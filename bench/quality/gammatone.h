#pragma once
// A second ear model, built apart from the FFT model of earmodel.h so that the two can check each
// other: a bank of fourth-order gammatone filters one ERB apart, their envelopes' power in steps of
// 3 ms, spreading between filters with a slope toward higher ones that flattens as the level
// rises, forward masking that fades over 200 ms and backward masking over 6 ms, and the threshold
// in quiet. Its figure is a noise-to-mask ratio in dB like the first model's: the noise (the
// decode minus the reference, through the same filters) against the mask the reference sets,
// averaged over filters and steps. Levels assume a full-scale sine plays at 92 dB SPL.

#include "decodedpcm.h"

#include <vector>

namespace quality {

struct GammatoneScore {
    int steps = 0;          // steps judged (steps where both are digital silence are not)
    double meanNmr = 0.0;   // mean over steps of each step's mean noise-to-mask ratio
    std::vector<double> bandNmr, bandCentreHz;

    double TotalNmrDb() const;
};

class GammatoneEar {
public:
    static constexpr double kStepSeconds = 0.003;

    // Filters one ERB apart between the two frequencies (a narrower range judges a band-limited
    // channel such as the LFE).
    GammatoneEar(int sampleRate, double lowHz = 50.0, double highHz = 18000.0);

    int Bands() const { return int(centreHz_.size()); }
    double CentreHz(int band) const { return centreHz_[std::size_t(band)]; }

    // Channel `ch` of the decode, `lag` samples late, against the reference.
    GammatoneScore Score(const Pcm& reference, const Pcm& decoded, int ch, int lag) const;

    // The mask per band and step that the reference's envelope power per band and step (in the
    // model's units, [step][band]) sets. Public for the model's own checks.
    std::vector<std::vector<double>> Mask(const std::vector<std::vector<double>>& excitation) const;

private:
    int rate_;
    int stepSamples_;
    std::vector<double> centreHz_, pole_, quiet_;
};

// Several channels judged as one: the mean of their ratios.
GammatoneScore Combine(const std::vector<GammatoneScore>& channels);

} // namespace quality
