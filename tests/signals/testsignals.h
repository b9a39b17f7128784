#pragma once
// Generated test material for the encoder core's tests and the quality benchmark: planar float
// samples (full scale 1.0), reproducible from their parameters alone.

#include <cstdint>
#include <string>
#include <vector>

namespace testsignals {

struct Audio {
    int sampleRate = 48000;
    std::vector<std::vector<float>> channels; // planar; with six channels, channel 3 is the LFE

    std::int64_t Frames() const { return channels.empty() ? 0 : std::int64_t(channels[0].size()); }
};

// Several harmonic notes with attack/decay envelopes, panned across the channels, over a little
// noise; about -20 dBFS RMS.
Audio MusicLike(int channels, int sampleRate, double seconds, std::uint32_t seed = 1);

// A pulse train through moving formant filters, voiced and unvoiced syllables and pauses; mostly
// in the centre with six channels, the same voice with little ambience elsewhere.
Audio SpeechLike(int channels, int sampleRate, double seconds, std::uint32_t seed = 2);

// Independent noise per channel at the given RMS level (a full-scale sine reads -3 dBFS).
Audio WhiteNoise(int channels, int sampleRate, double seconds, double rmsDbfs = -20.0, std::uint32_t seed = 3);
Audio PinkNoise(int channels, int sampleRate, double seconds, double rmsDbfs = -20.0, std::uint32_t seed = 4);

// Sharp clicks (decaying bursts with an instant onset) over noise at -80 dBFS, in every
// channel at once. `attacks` receives each click's first sample.
Audio Clicks(int channels, int sampleRate, double seconds, std::vector<std::int64_t>* attacks = nullptr,
             std::uint32_t seed = 5);

// A 1 kHz sine in every channel whose peak level steps through kToneStepsDbfs, stepSeconds each.
inline constexpr double kToneLowestDbfs = -60.0, kToneHighestDbfs = -6.0, kToneStepDb = 6.0;
Audio SteppedTone(int channels, int sampleRate, double stepSeconds);
// Peak level of the tone at a sample (its RMS reads 3 dB lower).
double SteppedTonePeakDbfs(std::int64_t sample, int sampleRate, double stepSeconds);

// A third of silence, a third of MusicLike, a third of loud pink noise (-10 dBFS RMS).
Audio SilenceMusicNoise(int channels, int sampleRate, double seconds, std::uint32_t seed = 6);

// By name, for scripts: music, speech, white, pink, clicks, tone, silence-music-noise.
Audio ByName(const std::string& name, int channels, int sampleRate, double seconds);

} // namespace testsignals
