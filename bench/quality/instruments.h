#pragma once
// Generated instruments and scenes for the ear-model material: each adds its notes to a stereo
// stage, drawing every choice (pitches, timing, pan, noise) from the stage's seeded generator.

#include <cstdint>
#include <random>
#include <vector>

namespace quality {

class Stage {
public:
    static constexpr double kRate = 48000.0;

    Stage(std::size_t frames, int seed);

    std::size_t Frames() const { return left_.size(); }
    double Uniform() { return double(rng_()) / 4294967296.0; } // mt19937's output is the same everywhere
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    double Gaussian();

    // Adds a sample at a position, pan 0 (left) to 1 (right) at constant power.
    void Add(std::size_t i, double value, double pan);
    void AddLeft(std::size_t i, double value) { left_[i] += float(value); }
    void AddRight(std::size_t i, double value) { right_[i] += float(value); }

    const std::vector<float>& Left() const { return left_; }
    const std::vector<float>& Right() const { return right_; }

private:
    std::mt19937 rng_;
    std::vector<float> left_, right_;
};

// Sustained chords of harmonic voices with vibrato over pink noise, scaled by level.
void Ensemble(Stage& stage, double level);
// Struck notes with slightly stretched partials that die away, higher partials first, each with
// a short hammer noise at its onset.
void Piano(Stage& stage);
// Bright plucked strings (a delay-line string model) in quick arpeggios.
void Harpsichord(Stage& stage, double level);
// Groups of short resonant clicks in near silence.
void Castanets(Stage& stage);
// Dense overlapping claps of band-passed noise.
void Applause(Stage& stage, double level);
// One reed tone at a time, rich in odd harmonics, with breath noise.
void PitchPipe(Stage& stage);
// Struck metal bars: inharmonic partials with long decays.
void Glockenspiel(Stage& stage);
// A mono voice slightly off centre with an early reflection and a quiet room.
void Voice(Stage& stage, const std::vector<float>& voice);
// Surround ambience: independent soft noise on each side with faint drops.
void Ambience(Stage& stage);
// Low-frequency content for the LFE, in the left channel: slow swells of low tones over
// rumbling noise, or kick-like thumps.
void Rumble(Stage& stage);
void Thumps(Stage& stage);

} // namespace quality
