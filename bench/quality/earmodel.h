#pragma once
// A noise-to-mask ear model after the basic FFT model of PEAQ: 2048-point Hann frames (shorter
// ones see noise before an attack that a long frame hides under it), the outer and middle ear's
// weighting, quarter-Bark bands, internal noise, spreading with a slope
// that flattens toward higher bands as the level rises, forward masking, a masking offset and
// the threshold in quiet. Levels assume a full-scale sine plays at 92 dB SPL.

#include <span>
#include <vector>

namespace quality {

class EarModel {
public:
    static constexpr int kFftSize = 2048;
    static constexpr double kFullScaleSineDbSpl = 92.0;

    // Bands of a quarter Bark between the two frequencies (80 Hz to 18 kHz hears the full range;
    // a narrower range judges a band-limited channel such as the LFE), frames of fftSize
    // samples, half overlapping.
    EarModel(int sampleRate, double lowHz = 80.0, double highHz = 18000.0, int fftSize = kFftSize);

    int Bands() const { return int(centreHz_.size()); }
    double CentreHz(int band) const { return centreHz_[std::size_t(band)]; }

    // The ear-weighted energy per band of one frame, from the power per bin (fftSize / 2 + 1
    // bins) of the unscaled FFT of a Hann-windowed frame of full-scale-1.0 samples.
    std::vector<double> BandEnergies(std::span<const double> power) const;

    // The masking threshold per band the reference's band energies set. Remembers the frame
    // before (forward masking): feed one channel's frames in order.
    std::vector<double> Mask(const std::vector<double>& reference);

    // The threshold in quiet per band, in the same units.
    double QuietThreshold(int band) const { return internalNoise_[std::size_t(band)]; }

private:
    struct BinShare {
        int bin;
        double weight; // share of the bin inside the band, times the ear's weighting and scale
    };
    std::vector<std::vector<BinShare>> bins_;
    std::vector<double> centreHz_, internalNoise_, offset_, forwardDecay_;
    std::vector<double> spreadNorm_;  // what spreading a flat unit pattern gives, per band
    std::vector<double> forward_;     // the excitation smoothed over time
    double bandStep_ = 0.25;

    std::vector<double> Spread(const std::vector<double>& energies) const;
};

// Per-band noise against mask for one frame: the frame's mean ratio and its largest in dB.
struct FrameNmr {
    double meanRatio = 0.0;
    double worstDb = -200.0;
};
FrameNmr CompareBands(const std::vector<double>& noise, const std::vector<double>& mask);

} // namespace quality
