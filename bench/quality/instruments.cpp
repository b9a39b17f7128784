/*
 * Synthesises test instruments and scenes by adding samples into a Stage. Struck and clicking
 * sounds are built from two helpers, Burst for filtered noise and Strike for decaying partials,
 * while sustained tones and noise beds are computed sample by sample in their own functions.
 * Sounds are summed, so several generators can share one stage. They also share its random
 * generator, so the order of draws is part of the result: an added, removed or moved draw changes
 * what follows for the same seed.
 */
#include "instruments.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace quality {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kRate = Stage::kRate;

// Note 69 is 440 Hz and 12 notes make an octave, so 81 gives 880 Hz.
double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Truncates to a sample index, and a negative time becomes 0 rather than a wrapped unsigned value;
// 0.5 s gives 24000.
std::size_t At(double seconds) { return std::size_t(std::max(0.0, seconds) * kRate); }

// Pink noise from white by a sum of one-pole filters (accurate within about 0.5 dB).
class Pinker {
public:
    double Next(double white)
    {
        b_[0] = 0.99886 * b_[0] + white * 0.0555179;
        b_[1] = 0.99332 * b_[1] + white * 0.0750759;
        b_[2] = 0.96900 * b_[2] + white * 0.1538520;
        b_[3] = 0.86650 * b_[3] + white * 0.3104856;
        b_[4] = 0.55000 * b_[4] + white * 0.5329522;
        b_[5] = -0.7616 * b_[5] - white * 0.0168980;
        const double out = b_[0] + b_[1] + b_[2] + b_[3] + b_[4] + b_[5] + b_[6] + white * 0.5362;
        // Set after the output is formed, so this term contributes the previous white sample, not
        // the current one.
        b_[6] = white * 0.115926;
        return out * 0.11;
    }

private:
    double b_[7] = {};
};

// A two-pole resonance rung by an excitation: a click's or a clap's body.
class Resonator {
public:
    // The poles sit at radius exp(-1 / (decay * rate)), so the ringing falls to 1/e after
    // decaySeconds. A decay of 0.002 s is 96 samples and a radius of about 0.9896. The decay must
    // be positive, or the radius no longer stays below 1.
    Resonator(double hz, double decaySeconds)
        : a1_(2.0 * std::exp(-1.0 / (decaySeconds * kRate)) * std::cos(kTwoPi * hz / kRate)),
          a2_(-std::exp(-2.0 / (decaySeconds * kRate)))
    {
    }
    double Next(double x)
    {
        const double y = x + a1_ * y1_ + a2_ * y2_;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double a1_, a2_, y1_ = 0.0, y2_ = 0.0;
};

// A burst of band-passed noise at a time: one click or clap.
void Burst(Stage& stage, double start, double hz, double decay, double excitation, double gain, double pan)
{
    Resonator body(hz, decay);
    // Eight decay times take the ringing down to e^-8, about 0.0003 of its start, so the cut is
    // inaudible. The drive lasts at least one sample, which also keeps the division by it valid.
    const std::size_t from = At(start), length = At(decay * 8.0), drive = std::max<std::size_t>(1, At(excitation));
    for (std::size_t i = 0; i < length && from + i < stage.Frames(); ++i) {
        const double x = i < drive ? stage.Gaussian() * (1.0 - double(i) / drive) : 0.0;
        // The last factor is one minus the pole radius. It offsets the build-up of a slowly
        // decaying resonance, so that changing the decay does not change the loudness as much.
        stage.Add(from + i, gain * body.Next(x) * (1.0 - std::exp(-1.0 / (decay * kRate))), pan);
    }
}

// A sum of partials with their own ratios, amplitudes and decay times, starting at once.
struct Partial {
    // The ratio multiplies the struck note's frequency, and the decay is the time in seconds to
    // fall to 1/e.
    double ratio, amplitude, decay;
};
void Strike(Stage& stage, double start, double hz, const std::vector<Partial>& partials, double gain, double pan)
{
    const std::size_t from = At(start);
    for (const Partial& p : partials) {
        const double f = hz * p.ratio;
        // Partials this high are dropped before they near the 24 kHz limit of the sample rate,
        // where they would fold back. A dropped partial draws no phase.
        if (f > 20000.0)
            continue;
        // A decaying phasor: one complex multiplication per sample.
        const std::complex<double> step = std::polar(std::exp(-1.0 / (p.decay * kRate)), kTwoPi * f / kRate);
        // A random phase per partial keeps the partials from all peaking together at the onset.
        std::complex<double> z = std::polar(gain * p.amplitude, stage.Range(0.0, kTwoPi));
        // Stops once the phasor is about 100 dB below the gain, so short partials cost few
        // samples. At full amplitude that takes about 11.5 decay times.
        for (std::size_t i = 0; from + i < stage.Frames() && std::abs(z.imag()) + std::abs(z.real()) > 1e-5 * gain; ++i, z *= step)
            stage.Add(from + i, z.imag(), pan);
    }
}

} // namespace

// The multiplier is odd, so different seeds stay different after the unsigned wrap, while
// neighbouring seeds land far apart. Both channels start at zero.
Stage::Stage(std::size_t frames, int seed) : rng_(std::uint32_t(seed) * 2654435761u + 17u), left_(frames), right_(frames) {}

// Box-Muller transform: two uniform draws make one normal value, and the second value the method
// could yield is not kept. The floor avoids log(0), since Uniform can return exactly 0.
double Stage::Gaussian()
{
    const double u = std::max(Uniform(), 1e-300);
    return std::sqrt(-2.0 * std::log(u)) * std::cos(kTwoPi * Uniform());
}

// The squared cosine and sine add up to 1, so power does not depend on pan; at 0.5 each side gets
// about 0.707. The index is not checked, so callers must keep it below Frames().
void Stage::Add(std::size_t i, double value, double pan)
{
    left_[i] += float(value * std::cos(pan * std::numbers::pi / 2));
    right_[i] += float(value * std::sin(pan * std::numbers::pi / 2));
}

void Ensemble(Stage& stage, double level)
{
    constexpr int kScale[] = {0, 2, 4, 5, 7, 9, 11};
    const double seconds = double(stage.Frames()) / kRate;
    // Chords last 2.2 s or more while the next may start after 1.8 s, so neighbours can overlap.
    for (double chord = 0.0; chord < seconds; chord += stage.Range(1.8, 3.0)) {
        const double length = stage.Range(2.2, 3.5), root = 48 + std::floor(stage.Range(0, 12));
        for (int voice = 0; voice < 4; ++voice) {
            // Voices 0 and 1 lie in the root's octave and voices 2 and 3 one octave higher. Range
            // stays below 7, so the scale index ends at 6.
            const double note = root + 12 * (voice / 2) + kScale[int(stage.Range(0, 7))];
            const double hz = MidiHz(note), rate = stage.Range(4.8, 6.5), depth = stage.Range(0.003, 0.007);
            const double pan = stage.Range(0.1, 0.9), vibratoPhase = stage.Range(0, kTwoPi);
            const std::size_t from = At(chord), to = std::min(stage.Frames(), At(chord + length));
            // Harmonics stop at 10 kHz or at 40: a 131 Hz note gets 40, a 932 Hz note 10.
            const int harmonics = std::min(40, int(10000.0 / hz));
            std::vector<double> amplitude;
            for (int n = 1; n <= harmonics; ++n)
                amplitude.push_back(1.0 / std::pow(double(n), 1.3));
            double cycle = 0.0;
            for (std::size_t i = from; i < to; ++i) {
                const double t = double(i - from) / kRate, left = double(to - i) / kRate;
                const double envelope = std::min({1.0, t / 0.15, left / 0.3});
                // The phase is accumulated in cycles from the momentary frequency. Multiplying the
                // varying frequency by t instead would make the vibrato swing wider as the note
                // goes on.
                cycle += hz * (1.0 + depth * std::sin(vibratoPhase + kTwoPi * rate * t)) / kRate;
                double v = 0.0;
                for (int n = 1; n <= harmonics; ++n)
                    v += std::sin(kTwoPi * n * cycle) * amplitude[std::size_t(n - 1)];
                stage.Add(i, level * 0.1 * envelope * v, pan);
            }
        }
    }
    Pinker left, right;
    for (std::size_t i = 0; i < stage.Frames(); ++i) {
        stage.AddLeft(i, level * 0.01 * left.Next(stage.Gaussian()));
        stage.AddRight(i, level * 0.01 * right.Next(stage.Gaussian()));
    }
}

void Piano(Stage& stage)
{
    const double seconds = double(stage.Frames()) / kRate;
    for (double t = 0.05; t < seconds; t += stage.Range(0.2, 0.7)) {
        const int notes = stage.Uniform() < 0.3 ? 2 : 1;
        for (int k = 0; k < notes; ++k) {
            const double note = std::floor(stage.Range(36, 85)), hz = MidiHz(note);
            // Low notes sit to the left and high ones to the right, from 0.2 for note 36 to about
            // 0.79 for note 84.
            const double velocity = stage.Range(0.4, 1.0), pan = 0.2 + 0.6 * (note - 36) / 49;
            // Halves every 24 notes: 1.4 s at note 36, 0.7 s at note 60, before the per-partial
            // division below.
            const double fundamentalDecay = 1.4 * std::pow(2.0, -(note - 36) / 24.0);
            std::vector<Partial> partials;
            // The square root stretches upper partials, so the tenth lies at about 10.15 times the
            // fundamental. A softer velocity steepens the amplitude slope, from 1/n at full
            // velocity to n^-1.36 at 0.4.
            for (int n = 1; n <= 30 && n * hz < 12000.0; ++n)
                partials.push_back({n * std::sqrt(1.0 + 0.0003 * n * n), std::pow(double(n), -1.0 - 0.6 * (1 - velocity)),
                                    fundamentalDecay / (1.0 + 0.2 * n)});
            Strike(stage, t, hz, partials, 0.2 * velocity, pan);
            Burst(stage, t, stage.Range(1500, 3000), 0.002, 0.001, 0.5 * velocity, pan);
        }
    }
}

void Harpsichord(Stage& stage, double level)
{
    const double seconds = double(stage.Frames()) / kRate;
    double t = 0.05, root = std::floor(stage.Range(45, 57));
    for (int step = 0; t < seconds; ++step, t += stage.Range(0.11, 0.2)) {
        if (step % 8 == 0)
            root = std::floor(stage.Range(45, 57));
        constexpr int kArpeggio[] = {0, 4, 7, 12, 16, 12, 7, 4};
        const double hz = MidiHz(root + kArpeggio[step % 8]), pan = stage.Range(0.3, 0.7);
        // The delay-line string: a noise burst circulating through a gentle two-tap average.
        const auto period = std::size_t(kRate / hz);
        std::vector<double> line(period);
        for (double& v : line)
            v = stage.Range(-1.0, 1.0);
        const std::size_t from = At(t), length = At(1.5);
        for (std::size_t i = 0; i < length && from + i < stage.Frames(); ++i) {
            const std::size_t j = i % period;
            const double out = line[j];
            // Each pass mixes in the next sample and loses a little. Slow variations keep 0.997 of
            // their level per pass but the fastest only about 0.6, so the tone dulls as it fades.
            // The old value must be read first, as the output.
            line[j] = 0.997 * (0.8 * line[j] + 0.2 * line[(j + 1) % period]);
            stage.Add(from + i, level * 0.15 * out, pan);
        }
    }
}

void Castanets(Stage& stage)
{
    const double seconds = double(stage.Frames()) / kRate;
    for (double group = 0.2; group < seconds; group += stage.Range(0.5, 1.1)) {
        const int clicks = 2 + int(stage.Range(0, 4));
        const double pan = stage.Range(0.2, 0.8);
        for (int c = 0; c < clicks; ++c) {
            // A click's offset is at most 4 * 0.09 = 0.36 s, so a group finishes before the next,
            // which comes 0.5 s later or more.
            const double start = group + c * stage.Range(0.05, 0.09), gain = stage.Range(0.5, 1.0);
            Burst(stage, start, stage.Range(1800, 3200), stage.Range(0.002, 0.004), 0.0003, gain, pan);
            Burst(stage, start, stage.Range(5000, 8000), 0.0015, 0.0002, 0.5 * gain, pan);
        }
    }
    for (std::size_t i = 0; i < stage.Frames(); ++i) {
        stage.AddLeft(i, 3e-5 * stage.Gaussian());
        stage.AddRight(i, 3e-5 * stage.Gaussian());
    }
}

void Applause(Stage& stage, double level)
{
    const double seconds = double(stage.Frames()) / kRate;
    // The gap averages 5 ms, about 200 claps a second, and each rings for 48 to 120 ms, so many
    // overlap.
    for (double t = 0.0; t < seconds; t += stage.Range(0.0, 2.0 / 200.0))
        Burst(stage, t, stage.Range(700, 2600), stage.Range(0.006, 0.015), 0.002,
              level * std::exp(std::clamp(stage.Gaussian(), -2.0, 2.0) * 0.5), stage.Uniform());
}

void PitchPipe(Stage& stage)
{
    const double seconds = double(stage.Frames()) / kRate;
    Pinker breath;
    // A tone lasts at most 1.2 s and the next starts after 1.3 s or more, so tones never overlap.
    for (double t = 0.1; t < seconds; t += stage.Range(1.3, 2.0)) {
        const double hz = MidiHz(std::floor(stage.Range(64, 77))), length = stage.Range(1.0, 1.2);
        const std::size_t from = At(t), to = std::min(stage.Frames(), At(t + length));
        const int harmonics = int(16000.0 / hz);
        double cycle = 0.0;
        for (std::size_t i = from; i < to; ++i) {
            const double s = double(i - from) / kRate, left = double(to - i) / kRate;
            const double envelope = std::min({1.0, s / 0.04, left / 0.08});
            cycle += hz * (1.0 + 0.001 * std::sin(kTwoPi * 0.7 * s)) / kRate;
            double v = 0.0;
            // Even harmonics get 0.35 of the weight of odd ones, on top of the 1/n slope.
            for (int n = 1; n <= harmonics; ++n)
                v += std::sin(kTwoPi * n * cycle) * (n % 2 ? 1.0 : 0.35) / n;
            v += 0.02 * breath.Next(stage.Gaussian());
            stage.Add(i, 0.2 * envelope * v, 0.5);
        }
    }
}

void Glockenspiel(Stage& stage)
{
    const double seconds = double(stage.Frames()) / kRate;
    for (double t = 0.05; t < seconds; t += stage.Range(0.2, 0.6)) {
        const double hz = MidiHz(std::floor(stage.Range(79, 100))), pan = stage.Range(0.2, 0.8);
        const double gain = stage.Range(0.5, 1.0);
        // On the two highest notes, 98 and 99, the last partial passes 20 kHz and Strike leaves it
        // out; 8.933 * 2349 Hz is about 20990 Hz.
        Strike(stage, t, hz, {{1.0, 1.0, 1.5}, {2.756, 0.4, 0.5}, {5.404, 0.2, 0.2}, {8.933, 0.1, 0.1}}, 0.2 * gain, pan);
        Burst(stage, t, stage.Range(4000, 7000), 0.0008, 0.0003, 0.2 * gain, pan);
    }
}

void Voice(Stage& stage, const std::vector<float>& voice)
{
    const std::size_t reflection = At(0.011);
    for (std::size_t i = 0; i < stage.Frames(); ++i) {
        const double direct = i < voice.size() ? voice[i] : 0.0;
        // Testing i first keeps the unsigned subtraction from wrapping during the first 11 ms.
        const double late = i >= reflection && i - reflection < voice.size() ? voice[i - reflection] : 0.0;
        stage.AddLeft(i, direct + 1e-4 * stage.Gaussian());
        stage.AddRight(i, 0.8 * direct + 0.25 * late + 1e-4 * stage.Gaussian());
    }
}

void Ambience(Stage& stage)
{
    Pinker left, right;
    double smoothLeft = 0.0, smoothRight = 0.0;
    // One-pole low-pass at about 4 kHz; the (1 - a) factor below gives it unit gain at zero
    // frequency.
    const double a = std::exp(-kTwoPi * 4000.0 / kRate);
    for (std::size_t i = 0; i < stage.Frames(); ++i) {
        smoothLeft = a * smoothLeft + (1 - a) * left.Next(stage.Gaussian());
        smoothRight = a * smoothRight + (1 - a) * right.Next(stage.Gaussian());
        stage.AddLeft(i, 0.12 * smoothLeft);
        stage.AddRight(i, 0.12 * smoothRight);
    }
    const double seconds = double(stage.Frames()) / kRate;
    for (double t = 0.0; t < seconds; t += stage.Range(0.05, 0.4))
        Burst(stage, t, stage.Range(2000, 6000), 0.003, 0.0003, 0.08, stage.Uniform());
}

void Rumble(Stage& stage)
{
    const double seconds = double(stage.Frames()) / kRate;
    for (double t = 0.0; t < seconds; t += stage.Range(1.5, 3.0)) {
        const double hz = stage.Range(35, 80), length = stage.Range(1.5, 3.0);
        const std::size_t from = At(t), to = std::min(stage.Frames(), At(t + length));
        for (std::size_t i = from; i < to; ++i) {
            const double s = double(i - from) / kRate;
            // The half sine rises from 0 and returns to 0 over the length, so a swell that fits on
            // the stage has no click at either end.
            stage.AddLeft(i, 0.1 * std::sin(std::numbers::pi * s / length) * std::sin(kTwoPi * hz * s));
        }
    }
    double low1 = 0.0, low2 = 0.0;
    const double a = std::exp(-kTwoPi * 100.0 / kRate);
    for (std::size_t i = 0; i < stage.Frames(); ++i) {
        low1 = a * low1 + (1 - a) * stage.Gaussian();
        // A second filter fed by the first doubles the slope above 100 Hz.
        low2 = a * low2 + (1 - a) * low1;
        stage.AddLeft(i, 0.7 * low2);
    }
}

// Draws nothing random, so the seed has no effect on it.
void Thumps(Stage& stage)
{
    const double seconds = double(stage.Frames()) / kRate;
    for (double t = 0.1; t < seconds; t += 0.5) {
        const std::size_t from = At(t);
        double phase = 0.0;
        for (std::size_t i = 0; i < At(0.6) && from + i < stage.Frames(); ++i) {
            const double s = double(i) / kRate;
            // The pitch glides from 90 Hz down towards 45 Hz. Adding up the phase keeps the wave
            // continuous during the glide.
            phase += kTwoPi * (45.0 + 45.0 * std::exp(-s / 0.04)) / kRate;
            stage.AddLeft(from + i, 0.2 * std::exp(-s / 0.15) * std::sin(phase));
        }
    }
}

} // namespace quality
