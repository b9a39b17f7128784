/*
 * Checks the two ear models against synthetic signals whose outcome is known in advance. RunSanity
 * builds references from noise, a tone and clicks, adds errors of a chosen level, spectrum or
 * position, and passes each pair through Judge (FFT model) or Judge2 (gammatone model). Both put
 * the decoder's delay in front of the decode first. The results land in two tables of Check
 * entries with the range each value must fall in, which are printed and counted at the end.
 */
#include "earsanity.h"

#include "earcompare.h"
#include "gammatone.h"
#include "testsignals.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace quality {

namespace {

constexpr int kRate = 48000;
constexpr int kLength = 1 << 17; // 2.7 s, one FFT for the whole signal (larger ones are slow)

Pcm Mono(std::vector<float> samples) { return Pcm{1, std::move(samples)}; }

std::vector<float> Noise(bool pink, double rmsDbfs, std::uint32_t seed)
{
    const double seconds = double(kLength) / kRate;
    auto audio = pink ? testsignals::PinkNoise(1, kRate, seconds, rmsDbfs, seed)
                      : testsignals::WhiteNoise(1, kRate, seconds, rmsDbfs, seed);
    // The generator is given a duration in seconds, so the length is forced to exactly kLength,
    // the count that Shape reads and the mixing loops rely on.
    audio.channels[0].resize(kLength, 0.0f);
    return audio.channels[0];
}

// Filters a signal (circularly, in one FFT) by a gain in dB per frequency.
std::vector<float> Shape(const std::vector<float>& x, const std::function<double(double)>& gainDb)
{
    AVTXContext *forward = nullptr, *inverse = nullptr;
    av_tx_fn fwd = nullptr, inv = nullptr;
    float scale = 1.0f; // the complex FFT ignores it: the inverse is scaled below
    // One allocation holds both FFT buffers, the time signal in the first half and the spectrum in
    // the second; av_malloc gives the alignment that av_tx's SIMD code expects.
    std::unique_ptr<std::complex<float>, decltype(&av_free)> buffers(
        static_cast<std::complex<float>*>(av_malloc(2 * std::size_t(kLength) * sizeof(std::complex<float>))), &av_free);
    if (!buffers || av_tx_init(&forward, &fwd, AV_TX_FLOAT_FFT, 0, kLength, &scale, 0) < 0 ||
        av_tx_init(&inverse, &inv, AV_TX_FLOAT_FFT, 1, kLength, &scale, 0) < 0)
        throw std::runtime_error("av_tx_init failed");
    std::complex<float>* a = buffers.get();
    std::complex<float>* b = a + kLength;
    for (int i = 0; i < kLength; ++i)
        a[i] = {x[std::size_t(i)], 0.0f};
    fwd(forward, b, a, sizeof(std::complex<float>));
    for (int k = 0; k < kLength; ++k) {
        // Bins above the middle stand for negative frequencies. Taking the smaller of k and
        // kLength - k gives both halves of the spectrum the same gain, which keeps the filtered
        // signal real. The floor of 1 Hz below keeps bin 0 from asking for the gain at 0 Hz.
        const double hz = double(std::min(k, kLength - k)) * kRate / kLength;
        // The gain applies to amplitude, hence the 20: -40 dB multiplies the bin by 0.01.
        b[k] *= float(std::pow(10.0, gainDb(std::max(hz, 1.0)) / 20.0));
    }
    inv(inverse, a, b, sizeof(std::complex<float>));
    std::vector<float> y(kLength);
    // A forward and an inverse FFT without scaling multiply the signal by kLength, which is
    // divided out here.
    for (int i = 0; i < kLength; ++i)
        y[std::size_t(i)] = a[i].real() / float(kLength);
    av_tx_uninit(&forward);
    av_tx_uninit(&inverse);
    return y;
}

// Takes a by value, so the caller's reference stays unchanged. b must be at least as long as a.
std::vector<float> Plus(std::vector<float> a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
    return a;
}

// The reference followed by the decoder's delay, as a decode would come.
Comparison Judge(const std::vector<float>& reference, const std::vector<float>& decoded)
{
    std::vector<float> delayed(kExpectedLag, 0.0f);
    delayed.insert(delayed.end(), decoded.begin(), decoded.end());
    return Compare(Mono(reference), Mono(delayed), kRate);
}

// The same through the gammatone model.
double Judge2(const std::vector<float>& reference, const std::vector<float>& decoded)
{
    // Unlike Judge, this hands the known delay straight to Score, so the gammatone results do not
    // depend on the lag search.
    std::vector<float> delayed(kExpectedLag, 0.0f);
    delayed.insert(delayed.end(), decoded.begin(), decoded.end());
    return GammatoneEar(kRate).Score(Mono(reference), Mono(delayed), 0, kExpectedLag).TotalNmrDb();
}

// Both bounds are inclusive, so low equal to high demands an exact value. Bounds of -1000 and 1000
// leave that side open in practice.
struct Check {
    const char* name;
    double value, low, high;
    const char* unit;
};

} // namespace

int RunSanity()
{
    // The two pink noises share level and spectrum but differ in seed, so one can act as an error
    // that is uncorrelated with the other.
    const auto pink = Noise(true, -20.0, 11);
    const auto otherPink = Noise(true, -20.0, 12);
    const auto white = Noise(false, -20.0, 13);
    std::vector<float> tone(kLength);
    for (int i = 0; i < kLength; ++i)
        tone[std::size_t(i)] = float(0.1 * std::sin(2 * std::numbers::pi * 1000.0 * i / kRate));
    // The mask's offset below the excitation: noise shaped like the signal and lowered by it
    // lies at the mask.
    const auto atMask = Shape(otherPink, [](double hz) {
        // Repeats Bark and MaskOffsetDb from the ear model, and has to change with them. 1 kHz
        // lies at about 8.5 Bark and is lowered by 3 dB; 10 kHz lies at about 24 Bark and is
        // lowered by 6 dB.
        const double bark = 7.0 * std::asinh(hz / 650.0);
        return -(bark <= 12.0 ? 3.0 : 0.25 * bark);
    });
    // The gain is relative to white's own -20 dBFS. The tone's amplitude of 0.1 is about -23 dBFS
    // rms, so a gain of -33 dB puts the noise at -53 dBFS, 30 dB below the tone.
    const auto whiteAt = [&](double db) { return Shape(white, [db](double) { return db; }); };
    const double softer = Judge(pink, Plus(pink, whiteAt(-40.0))).whole.TotalNmrDb();
    // The mask depends on the reference alone, so ten times the noise power should raise the ratio
    // by close to 10 dB; the check allows 8 to 12.
    const double louder = Judge(pink, Plus(pink, whiteAt(-30.0))).whole.TotalNmrDb();
    const Comparison toneNoise = Judge(tone, Plus(tone, whiteAt(-33.0)));
    const Comparison identical = Judge(pink, pink);
    // 10 ms of noise just before each click (pre-echo), or just after its onset.
    std::vector<std::int64_t> attacks;
    const auto clicks = testsignals::Clicks(1, kRate, double(kLength) / kRate, &attacks, 14).channels[0];
    std::vector<float> before(clicks), after(clicks);
    // 480 samples, nearly two of the 256-sample short frames but under a quarter of a 2048-sample
    // long one.
    const std::int64_t spread = kRate / 100;
    for (std::int64_t attack : attacks)
        for (std::int64_t i = 0; i < spread && attack + i < kLength; ++i) {
            // Skips the part that would start before the signal when a click lies close to its
            // beginning. The loop condition guards the other end.
            if (attack - spread + i >= 0)
                before[std::size_t(attack - spread + i)] += 0.1f * white[std::size_t(i)];
            // The same noise samples go before and after the click, so the two cases differ in
            // position and not in the error's content.
            after[std::size_t(attack + i)] += 0.1f * white[std::size_t(i)];
        }
    const Comparison preEcho = Judge(clicks, before), postEcho = Judge(clicks, after);
    // TotalNmrDb bottoms out at -100 dB, which is why identical signals are expected below -90 and
    // not at minus infinity.
    const Check checks[] = {
        {"identical signals: Total NMR at the floor", identical.whole.TotalNmrDb(), -1000, -90, "dB"},
        {"identical signals: no disturbed frame", 100 * identical.whole.rdf, 0, 0, "%"},
        {"pink noise, independent noise at the mask: Total NMR", Judge(pink, Plus(pink, atMask)).whole.TotalNmrDb(), -2.0, 1.0, "dB"},
        {"1 kHz tone, white noise 30 dB below it: Total NMR", toneNoise.whole.TotalNmrDb(), 3.0, 1000, "dB"},
        {"1 kHz tone, white noise 30 dB below it: disturbed frames", 100 * toneNoise.whole.rdf, 99, 100, "%"},
        {"pink noise, white noise 10 dB louder: NMR rises", louder - softer, 8.0, 12.0, "dB"},
        {"noise before clicks: 5 ms NMR above 43 ms NMR by", preEcho.shortWhole.TotalNmrDb() - preEcho.whole.TotalNmrDb(), 3.0, 1000, "dB"},
        {"5 ms NMR of noise before clicks above the same after them by", preEcho.shortWhole.TotalNmrDb() - postEcho.shortWhole.TotalNmrDb(), 3.0, 1000, "dB"},
        {"delay found", double(identical.lag), kExpectedLag, kExpectedLag, "samples"},
    };
    // The gammatone model: 20 ms of noise just before each click, or just after its onset.
    std::vector<float> burstBefore(clicks), burstAfter(clicks);
    // 960 samples, twice the spread used for the FFT model.
    const std::int64_t burst = kRate / 50;
    for (std::int64_t attack : attacks)
        for (std::int64_t i = 0; i < burst && attack + i < kLength; ++i) {
            if (attack - burst + i >= 0)
                burstBefore[std::size_t(attack - burst + i)] += 0.1f * white[std::size_t(i)];
            burstAfter[std::size_t(attack + i)] += 0.1f * white[std::size_t(i)];
        }
    // A flat 5 dB below the signal in place of the Bark-dependent offset used for the FFT model.
    const auto atMask2 = Shape(otherPink, [](double) { return -5.0; });
    const double softer2 = Judge2(pink, Plus(pink, whiteAt(-40.0))), louder2 = Judge2(pink, Plus(pink, whiteAt(-30.0)));
    const Check gammatone[] = {
        {"gammatone: identical signals: NMR at the floor", Judge2(pink, pink), -1000, -90, "dB"},
        // The envelope's dips in 3 ms steps raise the mean ratio above the ratio of the levels.
        {"gammatone: pink noise, independent noise at the mask's offset: NMR", Judge2(pink, Plus(pink, atMask2)), 0.0, 3.0, "dB"},
        {"gammatone: 1 kHz tone, white noise 30 dB below it: NMR", Judge2(tone, Plus(tone, whiteAt(-33.0))), 3.0, 1000, "dB"},
        {"gammatone: pink noise, white noise 10 dB louder: NMR rises", louder2 - softer2, 8.0, 12.0, "dB"},
        {"gammatone: 20 ms of noise before clicks above the same after them by",
         Judge2(clicks, burstBefore) - Judge2(clicks, burstAfter), 6.0, 1000, "dB"},
    };
    int failed = 0;
    for (const Check& c : gammatone) {
        // A NaN fails both comparisons and so counts as a failure.
        const bool ok = c.value >= c.low && c.value <= c.high;
        failed += !ok;
        std::printf("%-4s %-72s %8.2f %s\n", ok ? "ok" : "FAIL", c.name, c.value, c.unit);
    }
    for (const Check& c : checks) {
        const bool ok = c.value >= c.low && c.value <= c.high;
        failed += !ok;
        std::printf("%-4s %-72s %8.2f %s\n", ok ? "ok" : "FAIL", c.name, c.value, c.unit);
    }
    // Reduces the count to 0 or 1, whatever the number of failed checks.
    return failed ? 1 : 0;
}

} // namespace quality
