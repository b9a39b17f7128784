/*
 * Scores one channel of a decode against its reference, frame by frame, with the FFT ear model.
 * ScoreChannel aligns the signals by the lag, and PairFft turns each half-overlapping frame into
 * power spectra of reference, decode and difference. EarModel derives the mask from the reference,
 * and CompareBands sets the difference against it. Sums gather in a ChannelScore and become
 * averages at the end; Combine then merges finished channel scores into one.
 */
#include "earscore.h"

#include "earmodel.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace quality {

namespace {

// The worst band's ratio above which a frame counts as disturbed; 1.5 dB is a noise-to-mask ratio
// of about 1.41.
constexpr double kAudibleDb = 1.5;
// Frames whose reference and decode both stay below -100 dBFS are left out.
constexpr double kSilentMeanSquare = 1e-10;

// Two real frames in one complex FFT: the reference as the real part, the decode as the
// imaginary part.
class PairFft {
public:
    explicit PairFft(int n)
        : n_(n), buffers_(static_cast<std::complex<float>*>(av_malloc(2 * std::size_t(n) * sizeof(std::complex<float>))), &av_free),
          window_(std::size_t(n))
    {
        float scale = 1.0f;
        if (!buffers_ || av_tx_init(&tx_, &fft_, AV_TX_FLOAT_FFT, 0, n, &scale, 0) < 0)
            throw std::runtime_error("av_tx_init failed");
        // Divides by n and not n - 1, so windows half a frame apart sum to exactly one.
        for (int i = 0; i < n; ++i)
            window_[std::size_t(i)] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n));
    }
    ~PairFft() { av_tx_uninit(&tx_); }
    // The destructor releases tx_, so two objects must not hold the same context.
    PairFft(const PairFft&) = delete;
    PairFft& operator=(const PairFft&) = delete;

    // Power per bin of the reference, the decode and their difference.
    template <typename Reference, typename Decoded>
    void Transform(Reference reference, Decoded decoded, std::vector<double>& ref, std::vector<double>& dec,
                   std::vector<double>& diff)
    {
        std::complex<float>* in = buffers_.get();
        std::complex<float>* out = in + n_;
        for (int i = 0; i < n_; ++i)
            in[i] = {window_[std::size_t(i)] * reference(i), window_[std::size_t(i)] * decoded(i)};
        fft_(tx_, out, in, sizeof(std::complex<float>));
        for (int k = 0; k <= n_ / 2; ++k) {
            // For real inputs X and Y, bin k holds X + iY and the conjugate of bin n - k holds X -
            // iY, so half their sum is X and -i/2 times their difference is Y. With X = 1 and Y =
            // 2, z = 1 + 2i and m = 1 - 2i give back 1 and 2. The modulo pairs bin 0 with itself.
            const std::complex<double> z(out[k]), m = std::conj(std::complex<double>(out[(n_ - k) % n_]));
            const std::complex<double> x = (z + m) * 0.5, y = (z - m) * std::complex<double>(0.0, -0.5);
            ref[std::size_t(k)] = std::norm(x);
            dec[std::size_t(k)] = std::norm(y);
            // Subtracts the complex spectra, not their powers, so phase errors count as noise too.
            diff[std::size_t(k)] = std::norm(x - y);
        }
    }

private:
    int n_;
    std::unique_ptr<std::complex<float>, decltype(&av_free)> buffers_;
    AVTXContext* tx_ = nullptr;
    av_tx_fn fft_ = nullptr;
    std::vector<float> window_;
};

} // namespace

double ChannelScore::TotalNmrDb() const
{
    // The floor keeps the logarithm finite and sets the lowest result at -100 dB, also when no
    // frame was scored.
    return 10.0 * std::log10(std::max(meanNmr, 1e-10));
}

// With both sides floored, a silent channel decoded as silence gives 0 dB.
double ChannelScore::SnrDb() const { return 10.0 * std::log10(std::max(signal, 1e-30) / std::max(error, 1e-30)); }

ChannelScore ScoreChannel(const Pcm& reference, const Pcm& decoded, int ch, int lag, int rate, double lowHz,
                          double highHz, int fftSize)
{
    const int n = fftSize;
    // A new model per call, since its forward masking state belongs to a single channel.
    EarModel model(rate, lowHz, highHz, n);
    PairFft fft(n);
    ChannelScore score;
    score.decodedPower.assign(std::size_t(n / 2 + 1), 0.0);
    score.referencePower = score.decodedPower;
    std::vector<double> ref(score.decodedPower), dec(ref), diff(ref);
    score.bandNmr.assign(std::size_t(model.Bands()), 0.0);
    for (int b = 0; b < model.Bands(); ++b)
        score.bandCentreHz.push_back(model.CentreHz(b));
    // Zero or negative when the decode ends before the lag; the loops then do not run and the
    // score stays at zero frames.
    const std::int64_t frames = std::min(reference.Frames(), decoded.Frames() - lag);
    // Reads past the common length give zero in both signals, so the last frames can run over the
    // end without adding an error.
    auto refAt = [&](std::int64_t i) { return i < frames ? reference.At(i, ch) : 0.0f; };
    auto decAt = [&](std::int64_t i) { return i < frames ? decoded.At(i + lag, ch) : 0.0f; };
    for (std::int64_t i = 0; i < frames; ++i) {
        const double x = refAt(i), e = decAt(i) - x;
        score.signal += x * x;
        score.error += e * e;
    }
    // With n = 2048 and 5000 samples, frames start at 0, 1024, 2048, 3072 and 4096.
    for (std::int64_t start = 0; start < frames; start += n / 2) {
        double refSquares = 0.0, decSquares = 0.0;
        for (std::int64_t i = start; i < start + n; ++i) {
            refSquares += double(refAt(i)) * refAt(i);
            decSquares += double(decAt(i)) * decAt(i);
        }
        fft.Transform([&](int i) { return refAt(start + i); }, [&](int i) { return decAt(start + i); }, ref, dec, diff);
        // The mask follows every frame, silent or not, so forward masking stays continuous.
        const std::vector<double> mask = model.Mask(model.BandEnergies(ref));
        // Takes the louder of the two, so noise decoded where the reference is silent is still
        // scored.
        if (std::max(refSquares, decSquares) < kSilentMeanSquare * n)
            continue;
        const std::vector<double> noise = model.BandEnergies(diff);
        const FrameNmr frame = CompareBands(noise, mask);
        for (std::size_t b = 0; b < noise.size(); ++b)
            score.bandNmr[b] += noise[b] / mask[b];
        // Ratios are averaged before the conversion to dB, so bad frames dominate: 0.01 and 1
        // average to 0.505, or -3 dB, not -10.
        score.meanNmr += frame.meanRatio;
        score.rdf += frame.worstDb > kAudibleDb;
        ++score.frames;
        // Left as sums, because the bandwidth measures compare groups with each other and do not
        // depend on the scale.
        for (std::size_t k = 0; k < dec.size(); ++k) {
            score.decodedPower[k] += dec[k];
            score.referencePower[k] += ref[k];
        }
    }
    if (score.frames) {
        score.meanNmr /= score.frames;
        score.rdf /= score.frames;
        for (double& ratio : score.bandNmr)
            ratio /= score.frames;
    }
    return score;
}

// Ratios and disturbed shares are averaged with equal weight per channel, while signal and error
// are summed, so the whole's SNR follows total energy. Ratios of 0.2 and 0.6 give 0.4, about -4
// dB. The per-band fields stay empty, and an empty list gives a zero score.
ChannelScore Combine(const std::vector<ChannelScore>& channels)
{
    ChannelScore whole;
    whole.decodedPower.assign(channels.empty() ? 0 : channels[0].decodedPower.size(), 0.0);
    whole.referencePower = whole.decodedPower;
    for (const ChannelScore& c : channels) {
        whole.frames += c.frames;
        whole.meanNmr += c.meanNmr / double(channels.size());
        whole.rdf += c.rdf / double(channels.size());
        whole.signal += c.signal;
        whole.error += c.error;
        // Needs each channel to have at least as many bins as the first, which holds when all were
        // scored with the same fftSize.
        for (std::size_t k = 0; k < whole.decodedPower.size(); ++k)
        {
            whole.decodedPower[k] += c.decodedPower[k];
            whole.referencePower[k] += c.referencePower[k];
        }
    }
    return whole;
}

} // namespace quality
