#include "testsignals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace testsignals {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A small generator of our own, so the material is the same with every standard library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Uniform() { return double(Next() >> 11) / double(1ull << 53); } // [0, 1)
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    double Gaussian()
    {
        const double u = std::max(Uniform(), 1e-300);
        return std::sqrt(-2.0 * std::log(u)) * std::cos(kTwoPi * Uniform());
    }

private:
    std::uint64_t state_;
};

Audio Silent(int channels, int sampleRate, double seconds)
{
    if (channels < 1 || sampleRate <= 0 || seconds < 0)
        throw std::invalid_argument("test signal: bad shape");
    Audio audio;
    audio.sampleRate = sampleRate;
    audio.channels.assign(std::size_t(channels), std::vector<float>(std::size_t(std::llround(seconds * sampleRate)), 0.0f));
    return audio;
}

bool IsLfe(const Audio& audio, std::size_t ch) { return audio.channels.size() == 6 && ch == 3; }

double DbToAmplitude(double db) { return std::pow(10.0, db / 20.0); }

// Scales the non-LFE channels (and the LFE alike) to an RMS level; keeps peaks below full scale.
void ScaleToRms(Audio& audio, double rmsDbfs)
{
    double sum = 0.0, count = 0.0, peak = 0.0;
    for (std::size_t ch = 0; ch < audio.channels.size(); ++ch)
        for (float v : audio.channels[ch]) {
            peak = std::max(peak, double(std::fabs(v)));
            if (!IsLfe(audio, ch)) {
                sum += double(v) * v;
                count += 1.0;
            }
        }
    if (sum <= 0.0)
        return;
    double gain = DbToAmplitude(rmsDbfs) / std::sqrt(sum / count);
    gain = std::min(gain, 0.95 / peak);
    for (auto& channel : audio.channels)
        for (float& v : channel)
            v = float(v * gain);
}

// Pink noise by a sum of first-order sections (an established approximation, within 0.5 dB).
std::vector<float> PinkSamples(std::size_t n, Random& random)
{
    std::vector<float> out(n);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = random.Gaussian();
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        out[i] = float(b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362);
        b6 = w * 0.115926;
    }
    return out;
}

void AddNoise(Audio& audio, double rmsDbfs, Random& random, bool pink)
{
    for (std::size_t ch = 0; ch < audio.channels.size(); ++ch) {
        auto& channel = audio.channels[ch];
        std::vector<float> noise = pink ? PinkSamples(channel.size(), random) : std::vector<float>(channel.size());
        if (!pink)
            for (float& v : noise)
                v = float(random.Gaussian());
        double sum = 0.0;
        for (float v : noise)
            sum += double(v) * v;
        const double gain = noise.empty() || sum <= 0 ? 0.0 : DbToAmplitude(rmsDbfs) / std::sqrt(sum / double(noise.size()));
        for (std::size_t i = 0; i < channel.size(); ++i)
            channel[i] += float(noise[i] * gain);
    }
}

// Two-pole resonator with unit gain near its centre.
class Resonator {
public:
    void Set(double hz, double bandwidthHz, int sampleRate)
    {
        const double r = std::exp(-std::numbers::pi * bandwidthHz / sampleRate);
        a1_ = 2.0 * r * std::cos(kTwoPi * hz / sampleRate);
        a2_ = -r * r;
        gain_ = 1.0 - r;
    }
    double Step(double x)
    {
        const double y = gain_ * x + a1_ * y1_ + a2_ * y2_;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double a1_ = 0, a2_ = 0, gain_ = 0, y1_ = 0, y2_ = 0;
};

} // namespace

Audio MusicLike(int channels, int sampleRate, double seconds, std::uint32_t seed)
{
    Audio audio = Silent(channels, sampleRate, seconds);
    Random random(seed);
    const std::int64_t total = audio.Frames();
    std::vector<double> note, bass;
    for (double onset = 0.0; onset < seconds; onset += random.Range(0.12, 0.5)) {
        const double midi = std::floor(random.Range(36.0, 88.0));
        const double f0 = 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
        const double length = random.Range(0.3, 1.6);
        const double attack = random.Range(0.003, 0.03);
        const double decay = random.Range(0.2, 1.0);
        const double loudness = DbToAmplitude(random.Range(-12.0, 0.0));
        const int harmonics = 14;
        std::array<double, 14> amplitude{}, phase{};
        for (int h = 0; h < harmonics; ++h) {
            amplitude[std::size_t(h)] = f0 * (h + 1) < std::min(16000.0, 0.45 * sampleRate) ? random.Range(0.4, 1.0) / std::pow(h + 1, 1.1) : 0.0;
            phase[std::size_t(h)] = random.Range(0.0, kTwoPi);
        }
        const std::int64_t start = std::int64_t(onset * sampleRate);
        const std::int64_t n = std::min<std::int64_t>(std::int64_t(length * sampleRate), total - start);
        if (n <= 0)
            continue;
        note.assign(std::size_t(n), 0.0);
        bass.assign(std::size_t(n), 0.0);
        for (std::int64_t i = 0; i < n; ++i) {
            const double t = double(i) / sampleRate;
            const double envelope = loudness * std::min(1.0, t / attack) * std::exp(-t / decay) *
                                    std::min(1.0, double(n - i) / (0.01 * sampleRate));
            double v = 0.0;
            for (int h = 0; h < harmonics; ++h)
                if (amplitude[std::size_t(h)] > 0)
                    v += amplitude[std::size_t(h)] * std::sin(kTwoPi * f0 * (h + 1) * t + phase[std::size_t(h)]);
            note[std::size_t(i)] = envelope * v;
            bass[std::size_t(i)] = envelope * std::sin(kTwoPi * f0 * t + phase[0]);
        }
        const double pan = random.Uniform();
        for (std::size_t ch = 0; ch < audio.channels.size(); ++ch) {
            // The LFE carries only the fundamentals of the low notes (it is coded up to about
            // 120 Hz); other channels get the whole note at a pan gain.
            const bool lfe = IsLfe(audio, ch);
            const double gain = lfe ? (f0 < 100.0 ? 1.0 : 0.0)
                                    : channels == 1 ? 1.0 : 0.3 + 0.7 * std::fabs(std::cos(std::numbers::pi * (pan + double(ch) / channels)));
            if (gain == 0.0)
                continue;
            const auto& source = lfe ? bass : note;
            auto& channel = audio.channels[ch];
            for (std::int64_t i = 0; i < n; ++i)
                channel[std::size_t(start + i)] += float(gain * source[std::size_t(i)]);
        }
    }
    ScaleToRms(audio, -23.0);
    if (audio.channels.size() == 6) {
        std::vector<float> lfe = std::move(audio.channels[3]);
        audio.channels[3].assign(lfe.size(), 0.0f);
        AddNoise(audio, -50.0, random, true);
        audio.channels[3] = std::move(lfe);
    } else {
        AddNoise(audio, -50.0, random, true);
    }
    ScaleToRms(audio, -20.0);
    return audio;
}

Audio SpeechLike(int channels, int sampleRate, double seconds, std::uint32_t seed)
{
    Audio audio = Silent(channels, sampleRate, seconds);
    Random random(seed);
    std::vector<float> voice(std::size_t(audio.Frames()), 0.0f);
    std::int64_t at = std::int64_t(0.05 * sampleRate);
    int syllablesLeft = 4;
    double glottalPhase = 0.0;
    std::array<Resonator, 3> formants;
    double hiss1 = 0.0, hiss2 = 0.0;
    const double smoothing = 1.0 - std::exp(-kTwoPi * 8000.0 / sampleRate);
    while (at < audio.Frames()) {
        if (syllablesLeft-- == 0) {
            at += std::int64_t(random.Range(0.2, 0.5) * sampleRate); // a pause between phrases
            syllablesLeft = 3 + int(random.Range(0.0, 4.0));
            continue;
        }
        const std::int64_t n = std::min<std::int64_t>(std::int64_t(random.Range(0.12, 0.28) * sampleRate), audio.Frames() - at);
        const bool voiced = random.Uniform() < 0.75;
        const std::array<double, 3> from = {random.Range(300, 800), random.Range(900, 2300), random.Range(2400, 3200)};
        const std::array<double, 3> to = {random.Range(300, 800), random.Range(900, 2300), random.Range(2400, 3200)};
        const double f0 = random.Range(95.0, 180.0);
        const double fricative = random.Range(3500.0, 6500.0);
        const double ramp = 0.02 * sampleRate;
        for (std::int64_t i = 0; i < n; ++i) {
            const double progress = double(i) / double(n);
            const double envelope = std::min({1.0, double(i) / ramp, double(n - i) / ramp});
            double v = 0.0;
            if (voiced) {
                if (i % 64 == 0)
                    for (std::size_t k = 0; k < 3; ++k)
                        formants[k].Set(from[k] + (to[k] - from[k]) * progress, 60.0 + 40.0 * double(k), sampleRate);
                glottalPhase += f0 * (1.0 + 0.1 * std::sin(kTwoPi * progress) + 0.01 * random.Gaussian()) / sampleRate;
                const double pulse = glottalPhase >= 1.0 ? 1.0 : 0.0;
                glottalPhase -= std::floor(glottalPhase);
                const double excitation = pulse + 0.02 * random.Gaussian();
                v = formants[0].Step(excitation) + 0.6 * formants[1].Step(excitation) + 0.3 * formants[2].Step(excitation);
            } else {
                if (i == 0)
                    formants[2].Set(fricative, 1500.0, sampleRate);
                // Two one-pole low-passes: a fricative's energy falls off above about 8 kHz.
                hiss1 += smoothing * (formants[2].Step(random.Gaussian()) - hiss1);
                hiss2 += smoothing * (hiss1 - hiss2);
                v = 0.3 * hiss2;
            }
            voice[std::size_t(at + i)] = float(envelope * v);
        }
        at += n;
    }
    for (std::size_t ch = 0; ch < audio.channels.size(); ++ch) {
        double gain = 1.0;
        if (channels == 2)
            gain = ch == 0 ? 1.0 : 0.8;
        else if (channels == 6)
            gain = ch == 2 ? 1.0 : (ch < 2 ? 0.25 : 0.0);
        for (std::size_t i = 0; i < voice.size(); ++i)
            audio.channels[ch][i] = float(gain * voice[i]);
    }
    ScaleToRms(audio, channels == 6 ? -28.0 : -22.0);
    AddNoise(audio, -65.0, random, true);
    if (channels == 6)
        std::fill(audio.channels[3].begin(), audio.channels[3].end(), 0.0f);
    return audio;
}

Audio WhiteNoise(int channels, int sampleRate, double seconds, double rmsDbfs, std::uint32_t seed)
{
    Audio audio = Silent(channels, sampleRate, seconds);
    Random random(seed);
    AddNoise(audio, rmsDbfs, random, false);
    return audio;
}

Audio PinkNoise(int channels, int sampleRate, double seconds, double rmsDbfs, std::uint32_t seed)
{
    Audio audio = Silent(channels, sampleRate, seconds);
    Random random(seed);
    AddNoise(audio, rmsDbfs, random, true);
    return audio;
}

Audio Clicks(int channels, int sampleRate, double seconds, std::vector<std::int64_t>* attacks, std::uint32_t seed)
{
    Audio audio = Silent(channels, sampleRate, seconds);
    Random random(seed);
    AddNoise(audio, -80.0, random, false);
    if (attacks)
        attacks->clear();
    const std::int64_t length = sampleRate / 100;
    for (double t = 0.1 + random.Range(0.0, 0.05); t * sampleRate + double(length) < double(audio.Frames());
         t += random.Range(0.2, 0.45)) {
        const std::int64_t start = std::int64_t(t * sampleRate);
        if (attacks)
            attacks->push_back(start);
        const double amplitude = random.Range(0.3, 0.7);
        for (std::size_t ch = 0; ch < audio.channels.size(); ++ch) {
            if (IsLfe(audio, ch))
                continue;
            const double gain = 1.0 - 0.1 * double(ch);
            for (std::int64_t i = 0; i < length; ++i) {
                const double decay = std::exp(-double(i) / (0.0015 * sampleRate));
                const double tone = std::sin(kTwoPi * 3000.0 * double(i) / sampleRate + 0.5);
                audio.channels[ch][std::size_t(start + i)] += float(amplitude * gain * decay * (0.7 * tone + 0.3 * random.Gaussian()));
            }
        }
    }
    return audio;
}

double SteppedTonePeakDbfs(std::int64_t sample, int sampleRate, double stepSeconds)
{
    const int steps = int(std::lround((kToneHighestDbfs - kToneLowestDbfs) / kToneStepDb)) + 1;
    const int step = std::min(steps - 1, int(double(sample) / (stepSeconds * sampleRate)));
    return kToneLowestDbfs + kToneStepDb * step;
}

Audio SteppedTone(int channels, int sampleRate, double stepSeconds)
{
    const int steps = int(std::lround((kToneHighestDbfs - kToneLowestDbfs) / kToneStepDb)) + 1;
    Audio audio = Silent(channels, sampleRate, stepSeconds * steps);
    for (std::size_t ch = 0; ch < audio.channels.size(); ++ch) {
        if (IsLfe(audio, ch))
            continue;
        for (std::int64_t i = 0; i < audio.Frames(); ++i) {
            const double amplitude = DbToAmplitude(SteppedTonePeakDbfs(i, sampleRate, stepSeconds));
            audio.channels[ch][std::size_t(i)] = float(amplitude * std::sin(kTwoPi * 1000.0 * double(i) / sampleRate));
        }
    }
    return audio;
}

Audio SilenceMusicNoise(int channels, int sampleRate, double seconds, std::uint32_t seed)
{
    Audio audio = Silent(channels, sampleRate, seconds);
    const std::int64_t third = audio.Frames() / 3;
    const Audio music = MusicLike(channels, sampleRate, double(third) / sampleRate, seed);
    const Audio noise = PinkNoise(channels, sampleRate, double(audio.Frames() - 2 * third) / sampleRate, -10.0, seed + 1);
    for (std::size_t ch = 0; ch < audio.channels.size(); ++ch) {
        std::copy(music.channels[ch].begin(), music.channels[ch].end(), audio.channels[ch].begin() + third);
        if (!IsLfe(audio, ch))
            std::copy(noise.channels[ch].begin(), noise.channels[ch].end(), audio.channels[ch].begin() + 2 * third);
    }
    return audio;
}

Audio ByName(const std::string& name, int channels, int sampleRate, double seconds)
{
    if (name == "music")
        return MusicLike(channels, sampleRate, seconds);
    if (name == "speech")
        return SpeechLike(channels, sampleRate, seconds);
    if (name == "white")
        return WhiteNoise(channels, sampleRate, seconds);
    if (name == "pink")
        return PinkNoise(channels, sampleRate, seconds);
    if (name == "clicks")
        return Clicks(channels, sampleRate, seconds);
    if (name == "tone")
        return SteppedTone(channels, sampleRate, seconds / 10.0);
    if (name == "silence-music-noise")
        return SilenceMusicNoise(channels, sampleRate, seconds);
    throw std::invalid_argument("unknown test signal: " + name);
}

} // namespace testsignals
