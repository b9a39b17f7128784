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

constexpr int kN = EarModel::kFftSize;
constexpr double kAudibleDb = 1.5;
// Frames whose reference and decode both stay below -100 dBFS are left out.
constexpr double kSilentMeanSquare = 1e-10;

// Two real frames in one complex FFT: the reference as the real part, the decode as the
// imaginary part.
class PairFft {
public:
    PairFft() : buffers_(static_cast<std::complex<float>*>(av_malloc(2 * kN * sizeof(std::complex<float>))), &av_free)
    {
        float scale = 1.0f;
        if (!buffers_ || av_tx_init(&tx_, &fft_, AV_TX_FLOAT_FFT, 0, kN, &scale, 0) < 0)
            throw std::runtime_error("av_tx_init failed");
        for (int i = 0; i < kN; ++i)
            window_[std::size_t(i)] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kN));
    }
    ~PairFft() { av_tx_uninit(&tx_); }
    PairFft(const PairFft&) = delete;
    PairFft& operator=(const PairFft&) = delete;

    // Power per bin of the reference, the decode and their difference.
    template <typename Reference, typename Decoded>
    void Transform(Reference reference, Decoded decoded, std::vector<double>& ref, std::vector<double>& dec,
                   std::vector<double>& diff)
    {
        std::complex<float>* in = buffers_.get();
        std::complex<float>* out = in + kN;
        for (int i = 0; i < kN; ++i)
            in[i] = {window_[std::size_t(i)] * reference(i), window_[std::size_t(i)] * decoded(i)};
        fft_(tx_, out, in, sizeof(std::complex<float>));
        for (int k = 0; k <= kN / 2; ++k) {
            const std::complex<double> z(out[k]), m = std::conj(std::complex<double>(out[(kN - k) % kN]));
            const std::complex<double> x = (z + m) * 0.5, y = (z - m) * std::complex<double>(0.0, -0.5);
            ref[std::size_t(k)] = std::norm(x);
            dec[std::size_t(k)] = std::norm(y);
            diff[std::size_t(k)] = std::norm(x - y);
        }
    }

private:
    std::unique_ptr<std::complex<float>, decltype(&av_free)> buffers_;
    AVTXContext* tx_ = nullptr;
    av_tx_fn fft_ = nullptr;
    std::vector<float> window_ = std::vector<float>(kN);
};

} // namespace

double ChannelScore::TotalNmrDb() const
{
    return 10.0 * std::log10(std::max(meanNmr, 1e-10));
}

double ChannelScore::SnrDb() const { return 10.0 * std::log10(std::max(signal, 1e-30) / std::max(error, 1e-30)); }

ChannelScore ScoreChannel(const Pcm& reference, const Pcm& decoded, int ch, int lag, int rate, double lowHz,
                          double highHz)
{
    EarModel model(rate, lowHz, highHz);
    PairFft fft;
    ChannelScore score;
    score.decodedPower.assign(kN / 2 + 1, 0.0);
    std::vector<double> ref(kN / 2 + 1), dec(kN / 2 + 1), diff(kN / 2 + 1);
    const std::int64_t frames = std::min(reference.Frames(), decoded.Frames() - lag);
    auto refAt = [&](std::int64_t i) { return i < frames ? reference.At(i, ch) : 0.0f; };
    auto decAt = [&](std::int64_t i) { return i < frames ? decoded.At(i + lag, ch) : 0.0f; };
    for (std::int64_t i = 0; i < frames; ++i) {
        const double x = refAt(i), e = decAt(i) - x;
        score.signal += x * x;
        score.error += e * e;
    }
    for (std::int64_t start = 0; start < frames; start += kN / 2) {
        double refSquares = 0.0, decSquares = 0.0;
        for (std::int64_t i = start; i < start + kN; ++i) {
            refSquares += double(refAt(i)) * refAt(i);
            decSquares += double(decAt(i)) * decAt(i);
        }
        fft.Transform([&](int i) { return refAt(start + i); }, [&](int i) { return decAt(start + i); }, ref, dec, diff);
        // The mask follows every frame, silent or not, so forward masking stays continuous.
        const std::vector<double> mask = model.Mask(model.BandEnergies(ref));
        if (std::max(refSquares, decSquares) < kSilentMeanSquare * kN)
            continue;
        const FrameNmr frame = CompareBands(model.BandEnergies(diff), mask);
        score.meanNmr += frame.meanRatio;
        score.rdf += frame.worstDb > kAudibleDb;
        ++score.frames;
        for (std::size_t k = 0; k < dec.size(); ++k)
            score.decodedPower[k] += dec[k];
    }
    if (score.frames) {
        score.meanNmr /= score.frames;
        score.rdf /= score.frames;
    }
    return score;
}

ChannelScore Combine(const std::vector<ChannelScore>& channels)
{
    ChannelScore whole;
    whole.decodedPower.assign(kN / 2 + 1, 0.0);
    for (const ChannelScore& c : channels) {
        whole.frames += c.frames;
        whole.meanNmr += c.meanNmr / double(channels.size());
        whole.rdf += c.rdf / double(channels.size());
        whole.signal += c.signal;
        whole.error += c.error;
        for (std::size_t k = 0; k < whole.decodedPower.size(); ++k)
            whole.decodedPower[k] += c.decodedPower[k];
    }
    return whole;
}

} // namespace quality
