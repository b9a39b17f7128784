/*
 * Builds a named test signal and writes it as a WAV file. MakeMaterial looks the name up in Kinds,
 * runs that entry's generator, scales the result with Level and hands it to the writer. Stereo
 * kinds use one Stage; the 5.1 kinds use separate stages for the fronts, the low channel and, in
 * two of them, the surrounds. Their channels are always in the order left, right, centre, low,
 * surround left, surround right, and Level depends on it.
 */
#include "material.h"

#include "instruments.h"
#include "signalwav.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>

namespace quality {

namespace {

using testsignals::Audio;
constexpr int kRate = 48000;

// Reads headerless floats in the machine's own byte order. A file shorter than the request leaves
// zeros at the end and a longer one is cut; a file that cannot be opened throws.
std::vector<float> ReadMono(const std::string& path, std::size_t frames)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<float> samples(frames, 0.0f);
    in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(frames * sizeof(float)));
    return samples;
}

// Scales all channels by one gain to an RMS level over the main (non-LFE) channels, lowered
// further if a peak would pass -1 dBFS.
void Level(Audio& audio, double rmsDbfs)
{
    double sum = 0.0, count = 0.0, peak = 0.0;
    for (std::size_t ch = 0; ch < audio.channels.size(); ++ch)
        for (float v : audio.channels[ch]) {
            peak = std::max(peak, double(std::fabs(v)));
            // In a six-channel signal, index 3 is the low channel. It does not count towards the
            // RMS, but its peaks do limit the gain and it is scaled with the rest.
            if (!(audio.channels.size() == 6 && ch == 3)) {
                sum += double(v) * v;
                count += 1.0;
            }
        }
    // With silent main channels the RMS would be 0 and the gain infinite, so the audio is left as
    // it is.
    if (sum <= 0.0)
        return;
    double gain = std::pow(10.0, rmsDbfs / 20.0) / std::sqrt(sum / count);
    // With an RMS of 0.05 and a target of -20 dBFS the gain is 2, but a peak of 0.6 limits it to
    // 0.89 / 0.6, about 1.48.
    gain = std::min(gain, 0.89 / peak);
    for (auto& channel : audio.channels)
        for (float& v : channel)
            v = float(v * gain);
}

Audio Stereo(Stage& stage) { return Audio{kRate, {stage.Left(), stage.Right()}}; }

Audio Film(int seed, std::size_t frames, const std::string& speechRaw)
{
    // Offset seeds give the stages different random streams. Material seeds that differ by 100 or
    // 200 would reuse a stream, such as the surrounds of seed 1 and the fronts of seed 101.
    Stage fronts(frames, seed), surrounds(frames, seed + 100), low(frames, seed + 200);
    Ensemble(fronts, 0.5);
    Ambience(surrounds);
    Rumble(low);
    auto centre = ReadMono(speechRaw, frames);
    // Some of the fronts is mixed into the centre, so the centre is partly correlated with them
    // rather than pure speech.
    for (std::size_t i = 0; i < frames; ++i)
        centre[i] = centre[i] + 0.1f * (fronts.Left()[i] + fronts.Right()[i]);
    // Rumble writes to the left side of its stage, so that side alone becomes the low channel.
    return Audio{kRate, {fronts.Left(), fronts.Right(), centre, low.Left(), surrounds.Left(), surrounds.Right()}};
}

Audio Concert(int seed, std::size_t frames, const std::string& speechRaw)
{
    Stage fronts(frames, seed), surrounds(frames, seed + 100), low(frames, seed + 200);
    Piano(fronts);
    Harpsichord(fronts, 0.4);
    Applause(surrounds, 0.6);
    Thumps(low);
    auto centre = ReadMono(speechRaw, frames);
    // Three times the share used in Film, so more of the music is heard behind the speech.
    for (std::size_t i = 0; i < frames; ++i)
        centre[i] = centre[i] + 0.3f * (fronts.Left()[i] + fronts.Right()[i]);
    return Audio{kRate, {fronts.Left(), fronts.Right(), centre, low.Left(), surrounds.Left(), surrounds.Right()}};
}

// A stereo recording spread over 5.1 the way an upmixer does: the surrounds copies of the
// fronts at half level, the centre their sum. Surrounds that follow the fronts.
Audio Upmix(int seed, std::size_t frames, const std::string&)
{
    // No surround stage is needed, because the surrounds are derived from the fronts. The speech
    // path is ignored, so no file has to exist.
    Stage fronts(frames, seed), low(frames, seed + 200);
    Ensemble(fronts, 1.0);
    Rumble(low);
    std::vector<float> centre(frames), left(frames), right(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        centre[i] = 0.35f * (fronts.Left()[i] + fronts.Right()[i]);
        left[i] = 0.5f * fronts.Left()[i];
        right[i] = 0.5f * fronts.Right()[i];
    }
    return Audio{kRate, {fronts.Left(), fronts.Right(), centre, low.Left(), left, right}};
}

// A piano in a hall: the surrounds its echo 15 ms later at half level, dialogue in the centre.
Audio Echo(int seed, std::size_t frames, const std::string& speechRaw)
{
    Stage fronts(frames, seed), low(frames, seed + 200);
    Piano(fronts);
    Thumps(low);
    // 48000 * 15 / 1000 is 720 samples. The loop below starts there, so the index cannot wrap and
    // the first 15 ms of the surrounds stay silent.
    constexpr std::size_t kDelay = kRate * 15 / 1000;
    std::vector<float> left(frames, 0.0f), right(frames, 0.0f);
    for (std::size_t i = kDelay; i < frames; ++i) {
        left[i] = 0.5f * fronts.Left()[i - kDelay];
        right[i] = 0.5f * fronts.Right()[i - kDelay];
    }
    auto centre = ReadMono(speechRaw, frames);
    for (std::size_t i = 0; i < frames; ++i)
        centre[i] = centre[i] + 0.3f * (fronts.Left()[i] + fronts.Right()[i]);
    return Audio{kRate, {fronts.Left(), fronts.Right(), centre, low.Left(), left, right}};
}

struct Kind {
    // The RMS target that Level aims for; the result can be lower when peaks limit the gain.
    double rmsDbfs;
    std::function<Audio(int seed, std::size_t frames, const std::string& speechRaw)> make;
};

const std::map<std::string, Kind>& Kinds()
{
    // Built once, on first use. The speech path is read by speech, film51, concert51 and echo51;
    // the other entries ignore it.
    static const std::map<std::string, Kind> kinds = {
        {"ensemble", {-20, [](int seed, std::size_t n, const std::string&) { Stage s(n, seed); Ensemble(s, 1.0); return Stereo(s); }}},
        {"piano", {-20, [](int seed, std::size_t n, const std::string&) { Stage s(n, seed); Piano(s); return Stereo(s); }}},
        {"harpsichord", {-20, [](int seed, std::size_t n, const std::string&) { Stage s(n, seed); Harpsichord(s, 1.0); return Stereo(s); }}},
        {"castanets", {-30, [](int seed, std::size_t n, const std::string&) { Stage s(n, seed); Castanets(s); return Stereo(s); }}},
        {"applause", {-18, [](int seed, std::size_t n, const std::string&) { Stage s(n, seed); Applause(s, 1.0); return Stereo(s); }}},
        {"pitchpipe", {-20, [](int seed, std::size_t n, const std::string&) { Stage s(n, seed); PitchPipe(s); return Stereo(s); }}},
        {"glockenspiel", {-22, [](int seed, std::size_t n, const std::string&) { Stage s(n, seed); Glockenspiel(s); return Stereo(s); }}},
        {"speech", {-22, [](int seed, std::size_t n, const std::string& raw) { Stage s(n, seed); Voice(s, ReadMono(raw, n)); return Stereo(s); }}},
        {"film51", {-24, Film}},
        {"concert51", {-24, Concert}},
        {"upmix51", {-24, Upmix}},
        {"echo51", {-24, Echo}},
    };
    return kinds;
}

} // namespace

// Returns false for an unknown kind before anything is generated or written, and otherwise the
// writer's result. A kind that needs speech throws if its file cannot be opened.
bool MakeMaterial(const std::string& kind, int seed, double seconds, const std::string& outWav,
                  const std::string& speechRaw)
{
    const auto found = Kinds().find(kind);
    if (found == Kinds().end())
        return false;
    Audio audio = found->second.make(seed, std::size_t(std::llround(seconds * kRate)), speechRaw);
    Level(audio, found->second.rmsDbfs);
    return WriteSignalWav(QString::fromStdString(outWav), audio);
}

// The map is sorted, so the names come out in alphabetical order, separated by single spaces:
// "applause castanets concert51" and so on.
std::string MaterialKinds()
{
    std::string names;
    for (const auto& [name, kind] : Kinds())
        names += (names.empty() ? "" : " ") + name;
    return names;
}

} // namespace quality
