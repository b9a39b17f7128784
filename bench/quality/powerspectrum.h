#pragma once
// Power spectra summed over Hann-windowed stretches, by FFmpeg's av_tx (whose SIMD
// transforms need the aligned buffers this keeps).

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace quality {

class PowerSpectrum {
public:
    explicit PowerSpectrum(int n)
        : n_(n), buffers_(static_cast<std::complex<float>*>(av_malloc(2 * std::size_t(n) * sizeof(std::complex<float>))),
                          &av_free)
    {
        float scale = 1.0f;
        if (!buffers_ || av_tx_init(&tx_, &fft_, AV_TX_FLOAT_FFT, 0, n, &scale, 0) < 0)
            throw std::runtime_error("av_tx_init failed");
    }
    ~PowerSpectrum() { av_tx_uninit(&tx_); }
    PowerSpectrum(const PowerSpectrum&) = delete;
    PowerSpectrum& operator=(const PowerSpectrum&) = delete;

    int Size() const { return n_; }

    // Adds the power of bins 0..n/2-1 of sample(0..n-1), Hann-windowed, to `power`.
    template <typename Sample>
    void Add(std::vector<double>& power, Sample sample)
    {
        std::complex<float>* in = buffers_.get();
        std::complex<float>* out = in + n_;
        for (int i = 0; i < n_; ++i)
            in[i] = {float((0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n_)) * sample(i)), 0.0f};
        fft_(tx_, out, in, sizeof(std::complex<float>));
        for (int k = 0; k < n_ / 2; ++k)
            power[std::size_t(k)] += std::norm(out[k]);
    }

private:
    int n_;
    std::unique_ptr<std::complex<float>, decltype(&av_free)> buffers_;
    AVTXContext* tx_ = nullptr;
    av_tx_fn fft_ = nullptr;
};

}  // namespace quality
