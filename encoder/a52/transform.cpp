#include "transform.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace a52 {

namespace {

// Zeroth-order modified Bessel function of the first kind, by its series.
double BesselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

std::array<float, kWindowSamples / 2> MakeKbdWindow()
{
    constexpr int half = kWindowSamples / 2;
    constexpr double alpha = 5.0;
    std::array<double, half + 1> kernel{};
    for (int n = 0; n <= half; ++n) {
        const double r = (2.0 * n - half) / half;
        kernel[std::size_t(n)] = BesselI0(std::numbers::pi * alpha * std::sqrt(std::max(0.0, 1.0 - r * r)));
    }
    double total = 0;
    for (const double k : kernel)
        total += k;
    std::array<float, half> window{};
    double running = 0;
    for (int n = 0; n < half; ++n) {
        running += kernel[std::size_t(n)];
        window[std::size_t(n)] = float(std::sqrt(running / total));
    }
    return window;
}

struct TxDeleter {
    void operator()(AVTXContext* c) const { av_tx_uninit(&c); }
};
using TxPtr = std::unique_ptr<AVTXContext, TxDeleter>;

TxPtr MakeMdct(int outputs, float scale, av_tx_fn& fn)
{
    AVTXContext* context = nullptr;
    if (av_tx_init(&context, &fn, AV_TX_FLOAT_MDCT, 0, outputs, &scale, 0) < 0)
        throw std::runtime_error("libavutil has no float MDCT");
    return TxPtr(context);
}

struct AlignedDeleter {
    void operator()(float* p) const { av_free(p); }
};

} // namespace

const std::array<float, kWindowSamples / 2>& KbdWindow()
{
    static const std::array<float, kWindowSamples / 2> window = MakeKbdWindow();
    return window;
}

struct Transform::Contexts {
    // A/52 scales a transform of N inputs by -2/N.
    av_tx_fn longFn = nullptr, shortFn = nullptr;
    TxPtr longTx = MakeMdct(kCoefficients, -2.0f / kWindowSamples, longFn);
    TxPtr shortTx = MakeMdct(kCoefficients / 2, -2.0f / (kWindowSamples / 2), shortFn);
    std::unique_ptr<float, AlignedDeleter> in{static_cast<float*>(av_malloc(kWindowSamples * sizeof(float)))};
    std::unique_ptr<float, AlignedDeleter> out{static_cast<float*>(av_malloc(kCoefficients * sizeof(float)))};
};

Transform::Transform() : tx_(std::make_unique<Contexts>()) {}
Transform::~Transform() = default;

void Transform::Long(std::span<const float, kWindowSamples> samples, std::span<float, kCoefficients> coefs)
{
    const auto& w = KbdWindow();
    float* in = tx_->in.get();
    constexpr int half = kWindowSamples / 2;
    for (int n = 0; n < half; ++n) {
        in[n] = samples[std::size_t(n)] * w[std::size_t(n)];
        in[kWindowSamples - 1 - n] = samples[std::size_t(kWindowSamples - 1 - n)] * w[std::size_t(n)];
    }
    // The A/52 phase, (2n+1)(2k+1)pi/2N + (2k+1)pi/4, is libavutil's MDCT shift exactly.
    tx_->longFn(tx_->longTx.get(), tx_->out.get(), in, sizeof(float));
    std::copy_n(tx_->out.get(), kCoefficients, coefs.begin());
}

void Transform::ShortPair(std::span<const float, kWindowSamples> samples, std::span<float, kCoefficients> coefs)
{
    const auto& w = KbdWindow();
    constexpr int half = kWindowSamples / 2, quarter = half / 4;
    std::array<float, kWindowSamples> x;
    for (int n = 0; n < half; ++n) {
        x[std::size_t(n)] = samples[std::size_t(n)] * w[std::size_t(n)];
        x[std::size_t(kWindowSamples - 1 - n)] = samples[std::size_t(kWindowSamples - 1 - n)] * w[std::size_t(n)];
    }
    // The short transforms lack the MDCT's quarter-length phase shift (the
    // first has none, the second twice it); rotating the input by a quarter,
    // negating what wraps, puts libavutil's shift where A/52 wants it.
    float* in = tx_->in.get();
    float* out = tx_->out.get();
    for (int n = 0; n < half; ++n)                   // first: y[m] = x[m + 64], y[m + 192] = -x[m]
        in[n] = n < half - quarter ? x[std::size_t(n + quarter)] : -x[std::size_t(n + quarter - half)];
    tx_->shortFn(tx_->shortTx.get(), out, in, sizeof(float));
    for (int k = 0; k < half / 2; ++k)
        coefs[std::size_t(2 * k)] = out[k];
    for (int n = 0; n < half; ++n)                   // second: y[n + 64] = x[n], y[n - 192] = -x[n]
        in[n] = n >= quarter ? x[std::size_t(half + n - quarter)] : -x[std::size_t(half + n - quarter + half)];
    tx_->shortFn(tx_->shortTx.get(), out, in, sizeof(float));
    for (int k = 0; k < half / 2; ++k)
        coefs[std::size_t(2 * k + 1)] = out[k];
}

} // namespace a52
