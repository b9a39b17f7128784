// Measurements of the quality benchmark (bench/quality/run.sh): makes the test signals and
// compares decoded audio with the input. Raw files are interleaved 32-bit float, as
// `ffmpeg -f f32le` writes them.
//
//   bench_quality make <signal> <channels> <rate> <seconds> <out>   writes <out>.wav and <out>.raw
//   bench_quality compare <channels> <rate> <input.raw> <ours.raw> <ffmpeg.raw>
//       prints: SNR ours, ffmpeg; SNR below the narrower of the two bandwidths, ours, ffmpeg (dB);
//       bandwidth ours, ffmpeg, input (kHz); delay ours, ffmpeg (samples)
//   bench_quality preecho <channels> <rate> <input.raw> <ours.raw> <ffmpeg.raw>
//       prints: error energy in the 5 ms before the attacks relative to the 5 ms after them
//       (dB), ours and ffmpeg's, and the number of attacks
//   bench_quality drcsteps <channels> <rate> <step-seconds> <profile> <dialnorm> <drc1.raw> <drc0.raw>
//       for the stepped tone decoded with and without the gain words: per step, the tone's peak
//       level (dBFS), the gain the words applied over the step's settled last second, and the
//       profile's table gain for the tone's RMS level (profile 5: none, 0 dB)
//   bench_quality frames <file.ac3>
//       prints: frames, smallest and largest bit rate (kbit/s), distinct frame sizes

#include "decodedpcm.h"
#include "powerspectrum.h"
#include "drc.h"
#include "signalwav.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using quality::FindLag;
using quality::IsLfe;
using quality::kExpectedLag;
using quality::Pcm;
using quality::PowerSpectrum;
using quality::ReadRaw;
using quality::SnrDb;

constexpr int kFftSize = 2048;

// Power per FFT bin, averaged over time and the full-range channels (Hann windows, half
// overlapping): of the decoded audio and of its error against the input.
struct Spectra {
    std::vector<double> decoded, error, input;
};

Spectra Analyse(const Pcm& input, const Pcm& decoded, int lag)
{
    constexpr int n = kFftSize;
    PowerSpectrum spectrum(n);
    Spectra spectra{std::vector<double>(n / 2), std::vector<double>(n / 2), std::vector<double>(n / 2)};
    for (std::int64_t start = 0; start + n <= input.Frames() && start + lag + n <= decoded.Frames(); start += n / 2)
        for (int ch = 0; ch < input.channels; ++ch) {
            if (IsLfe(input.channels, ch))
                continue;
            spectrum.Add(spectra.decoded, [&](int i) { return decoded.At(start + lag + i, ch); });
            spectrum.Add(spectra.input, [&](int i) { return input.At(start + i, ch); });
            spectrum.Add(spectra.error, [&](int i) { return decoded.At(start + lag + i, ch) - input.At(start + i, ch); });
        }
    return spectra;
}

double BandwidthKhz(const std::vector<double>& power, int rate) { return quality::BandwidthKhz(power, rate, kFftSize); }

// SNR counting only the bins below a frequency: the coding noise apart from the band limit.
double InBandSnrDb(const Spectra& spectra, double khz, int rate)
{
    const auto bins = std::min(spectra.input.size(), std::size_t(khz * 1000.0 * kFftSize / rate));
    double signal = 0.0, error = 0.0;
    for (std::size_t k = 1; k < bins; ++k) {
        signal += spectra.input[k];
        error += spectra.error[k];
    }
    return 10.0 * std::log10(signal / std::max(error, 1e-30));
}

// Error energy in the 5 ms before each attack against the input's energy in the 5 ms after it.
// An attack: a sample above 0.05 after 10 ms below 0.01, in the first channel.
double PreEchoDb(const Pcm& input, const Pcm& decoded, int lag, int rate, int* attacks)
{
    const std::int64_t window = rate / 200, quiet = rate / 100;
    double error = 0.0, energy = 0.0;
    *attacks = 0;
    std::int64_t lastLoud = -quiet - 1;
    for (std::int64_t i = 0; i < input.Frames(); ++i) {
        const float v = std::fabs(input.At(i, 0));
        if (v > 0.05f && i - lastLoud > quiet && i >= window && i + window + lag < decoded.Frames()) {
            ++*attacks;
            for (int ch = 0; ch < input.channels; ++ch) {
                if (IsLfe(input.channels, ch))
                    continue;
                for (std::int64_t j = i - window; j < i; ++j) {
                    const double e = decoded.At(j + lag, ch) - input.At(j, ch);
                    error += e * e;
                }
                for (std::int64_t j = i; j < i + window; ++j)
                    energy += double(input.At(j, ch)) * input.At(j, ch);
            }
        }
        if (v > 0.01f)
            lastLoud = i;
    }
    return 10.0 * std::log10(std::max(error, 1e-30) / std::max(energy, 1e-30));
}

// The decoded stepped tone's gain per step: the level ratio of the decodes with and without the
// gain words, over the last second of each step (where the smoothing has settled).
int DrcSteps(const std::vector<std::string>& args)
{
    const int channels = std::stoi(args[1]), rate = std::stoi(args[2]);
    const double stepSeconds = std::stod(args[3]);
    const int profile = std::stoi(args[4]), dialnorm = std::stoi(args[5]);
    const Pcm applied = ReadRaw(args[6], channels), ignored = ReadRaw(args[7], channels);
    const auto step = std::int64_t(stepSeconds * rate);
    const std::int64_t settled = std::min<std::int64_t>(rate, step / 2);
    for (std::int64_t start = 0; start + step + kExpectedLag <= std::min(applied.Frames(), ignored.Frames()); start += step) {
        double with = 0.0, without = 0.0;
        for (std::int64_t i = start + step - settled; i < start + step; ++i)
            for (int ch = 0; ch < channels; ++ch) {
                with += double(applied.At(i + kExpectedLag, ch)) * applied.At(i + kExpectedLag, ch);
                without += double(ignored.At(i + kExpectedLag, ch)) * ignored.At(i + kExpectedLag, ch);
            }
        const double peak = testsignals::SteppedTonePeakDbfs(start, rate, stepSeconds);
        const double table = profile >= 0 && profile < 5
                                 ? a52::DrcStaticGainDb(a52::DrcProfile(profile), peak - 3.0103, dialnorm)
                                 : 0.0;
        std::printf("%.0f %.2f %.2f\n", peak, 10.0 * std::log10(std::max(with, 1e-30) / std::max(without, 1e-30)), table);
    }
    return 0;
}

int Make(const std::string& signal, int channels, int rate, double seconds, const std::string& out)
{
    const auto audio = testsignals::ByName(signal, channels, rate, seconds);
    if (!WriteSignalWav(QString::fromStdString(out + ".wav"), audio))
        return 1;
    std::vector<float> interleaved(std::size_t(audio.Frames()) * std::size_t(channels));
    for (std::int64_t i = 0; i < audio.Frames(); ++i)
        for (int ch = 0; ch < channels; ++ch)
            interleaved[std::size_t(i * channels + ch)] = audio.channels[std::size_t(ch)][std::size_t(i)];
    std::ofstream raw(out + ".raw", std::ios::binary);
    raw.write(reinterpret_cast<const char*>(interleaved.data()), std::streamsize(interleaved.size() * sizeof(float)));
    return raw ? 0 : 1;
}

// The sync frames' sizes from their headers (fscod, frmsizecod).
int Frames(const std::string& path)
{
    static constexpr int kKbps[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    int frames = 0, lowest = 1000, highest = 0;
    std::vector<int> sizes;
    while (at + 5 <= bytes.size() && bytes[at] == 0x0B && bytes[at + 1] == 0x77) {
        const int fscod = bytes[at + 4] >> 6, code = bytes[at + 4] & 63;
        if (fscod == 3 || code >= 38)
            break;
        const int kbps = kKbps[code / 2];
        const int size = fscod == 0 ? 4 * kbps : fscod == 2 ? 6 * kbps : 2 * (kbps * 320 / 147 + (code & 1));
        ++frames;
        lowest = std::min(lowest, kbps);
        highest = std::max(highest, kbps);
        if (std::find(sizes.begin(), sizes.end(), size) == sizes.end())
            sizes.push_back(size);
        at += std::size_t(size);
    }
    std::printf("%d %d %d %zu\n", frames, lowest, highest, sizes.size());
    return at == bytes.size() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 6 && args[0] == "make")
            return Make(args[1], std::stoi(args[2]), std::stoi(args[3]), std::stod(args[4]), args[5]);
        if (args.size() == 2 && args[0] == "frames")
            return Frames(args[1]);
        if (args.size() == 8 && args[0] == "drcsteps")
            return DrcSteps(args);
        if (args.size() == 6 && (args[0] == "compare" || args[0] == "preecho")) {
            const int channels = std::stoi(args[1]), rate = std::stoi(args[2]);
            const Pcm input = ReadRaw(args[3], channels);
            const Pcm ours = ReadRaw(args[4], channels);
            const Pcm theirs = ReadRaw(args[5], channels);
            const int lagOurs = FindLag(input, ours), lagTheirs = FindLag(input, theirs);
            if (args[0] == "compare") {
                const Spectra o = Analyse(input, ours, lagOurs), t = Analyse(input, theirs, lagTheirs);
                const double bwOurs = BandwidthKhz(o.decoded, rate), bwTheirs = BandwidthKhz(t.decoded, rate);
                const double common = std::min(bwOurs, bwTheirs);
                std::printf("%.2f %.2f %.2f %.2f %.2f %.2f %.2f %d %d\n", SnrDb(input, ours, lagOurs),
                            SnrDb(input, theirs, lagTheirs), InBandSnrDb(o, common, rate), InBandSnrDb(t, common, rate),
                            bwOurs, bwTheirs, BandwidthKhz(o.input, rate), lagOurs, lagTheirs);
            } else {
                int attacks = 0;
                const double o = PreEchoDb(input, ours, lagOurs, rate, &attacks);
                const double t = PreEchoDb(input, theirs, lagTheirs, rate, &attacks);
                std::printf("%.2f %.2f %d\n", o, t, attacks);
            }
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "bench_quality: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: bench_quality make <signal> <channels> <rate> <seconds> <out>\n"
                 "       bench_quality compare|preecho <channels> <rate> <input.raw> <ours.raw> <ffmpeg.raw>\n"
                 "       bench_quality frames <file.ac3>\n"
                 "       bench_quality drcsteps <channels> <rate> <step-seconds> <profile> <dialnorm> <drc1.raw> <drc0.raw>\n";
    return 2;
}
