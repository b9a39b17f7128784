#include "loudness/loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double kBlockChunks = 4;          // a 400 ms block is four 100 ms chunks
constexpr double kAbsoluteGate = -70.0;
constexpr double kRelativeGate = -10.0;

// Surround channels weigh 1.41, the front ones 1, LFE nothing. A mono surround is heard
// from the surround speakers, so it weighs as they do.
double ChannelWeight(int speakerBit)
{
    switch (speakerBit) {
    case 3: return 0.0;
    case 4: case 5: case 8: case 9: case 10: return 1.41;
    default: return 1.0;
    }
}

// The two K-weighting stages for any sample rate, from their analogue prototypes (at
// 48 kHz they give the coefficients BS.1770 prints): a high shelf, +4 dB above 1.5 kHz,
// then a high-pass at 38 Hz. b0 b1 b2 a1 a2 of the shelf, a1 a2 of the high-pass.
std::array<float, 7> KWeighting(int rate)
{
    double k = std::tan(std::numbers::pi * 1681.974450955533 / rate);
    double q = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    std::array<float, 7> c{};
    c[0] = float((vh + vb * k / q + k * k) / a0);
    c[1] = float(2 * (k * k - vh) / a0);
    c[2] = float((vh - vb * k / q + k * k) / a0);
    c[3] = float(2 * (k * k - 1) / a0);
    c[4] = float((1 - k / q + k * k) / a0);
    k = std::tan(std::numbers::pi * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    c[5] = float(2 * (k * k - 1) / a0);
    c[6] = float((1 - k / q + k * k) / a0);
    return c;
}

double Lkfs(double energy) { return -0.691 + 10 * std::log10(energy); }

// 100 ms, to the nearest sample at rates that do not divide (11.025 kHz).
std::int64_t ChunkSamples(int sampleRate) { return std::max<std::int64_t>(1, std::lround(sampleRate / 10.0)); }

double RoundedToTenth(double lkfs) { return std::round(lkfs * 10) / 10; }

// Both stages over `count` interleaved samples of N lanes, summing each lane's squares.
// Independent lanes keep the recursions from waiting on each other. Single precision is
// a fifth faster and stays within 0.002 LU of libebur128's double; built for AVX2 as well,
// picked at run time, where it runs about a third faster.
template <int N>
__attribute__((target_clones("avx2", "default"))) void
KFilter(const float* in, std::size_t count, const std::array<float, 7>& c,
        std::array<std::array<float, 8>, 4>& state, std::array<double, 8>& sums)
{
    const float b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4], h1 = c[5], h2 = c[6];
    float s0[N], s1[N], s2[N], s3[N], sum[N];
    for (int k = 0; k < N; ++k) {
        s0[k] = state[0][k], s1[k] = state[1][k], s2[k] = state[2][k], s3[k] = state[3][k];
        sum[k] = 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const float* x = in + i * N;
        for (int k = 0; k < N; ++k) {
            const float y = b0 * x[k] + s0[k];
            s0[k] = b1 * x[k] - a1 * y + s1[k];
            s1[k] = b2 * x[k] - a2 * y;
            const float z = y + s2[k];       // the high-pass: 1 -2 1 over 1 h1 h2
            s2[k] = -2 * y - h1 * z + s3[k];
            s3[k] = y - h2 * z;
            sum[k] += z * z;
        }
    }
    for (int k = 0; k < N; ++k) {
        state[0][k] = s0[k], state[1][k] = s1[k], state[2][k] = s2[k], state[3][k] = s3[k];
        sums[k] += sum[k];
    }
}

} // namespace


LoudnessMeter::LoudnessMeter(const std::vector<int>& speakerBits, int sampleRate)
    : sampleRate_(sampleRate), chunkSamples_(ChunkSamples(sampleRate)),
      coefficients_(KWeighting(std::max(1, sampleRate)))
{
    for (std::size_t c = 0; c < speakerBits.size(); ++c) {
        const double weight = ChannelWeight(speakerBits[c]);
        if (weight == 0)
            continue;
        if (lanes_.empty() || lanes_.back().used == kLanes)
            lanes_.emplace_back();
        Lanes& l = lanes_.back();
        l.weight[std::size_t(l.used)] = weight;
        l.channel[std::size_t(l.used)] = int(c);
        ++l.used;
    }
}

void LoudnessMeter::Add(const float* const* planes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const std::int64_t intoChunk = counted_ % chunkSamples_;
        if (intoChunk == 0)
            chunks_.push_back(0);
        const auto n = std::size_t(std::min<std::int64_t>(chunkSamples_ - intoChunk, std::int64_t(count - done)));
        Filter(planes, done, n);
        counted_ += std::int64_t(n);
        done += n;
    }
}

void LoudnessMeter::Prime(const float* const* planes, std::size_t count) { Filter(planes, 0, count, false); }

void LoudnessMeter::Append(const LoudnessMeter& later)
{
    chunks_.insert(chunks_.end(), later.chunks_.begin(), later.chunks_.end());
    counted_ += later.counted_;
    lanes_ = later.lanes_; // the filters' state where the later meter stopped
}

// Filters samples [from, from + count) of every lane group and adds their weighted
// energy to the last chunk (when `counted`).
void LoudnessMeter::Filter(const float* const* planes, std::size_t from, std::size_t count, bool counted)
{
    for (Lanes& l : lanes_) {
        // Up to four channels take half the work in four lanes. Lanes no channel feeds
        // hold whatever they held: their sums are never read.
        const std::size_t width = l.used <= 4 ? 4 : kLanes;
        if (interleaved_.size() < count * width)
            interleaved_.resize(count * width, 0.0f);
        for (int k = 0; k < l.used; ++k) {
            const float* plane = planes[l.channel[std::size_t(k)]] + from;
            float* out = interleaved_.data() + k;
            for (std::size_t i = 0; i < count; ++i)
                out[i * width] = plane[i];
        }
        std::array<double, kLanes> sums{};
        if (width == 4)
            KFilter<4>(interleaved_.data(), count, coefficients_, l.state, sums);
        else
            KFilter<kLanes>(interleaved_.data(), count, coefficients_, l.state, sums);
        if (counted && !chunks_.empty())
            for (int k = 0; k < l.used; ++k)
                chunks_.back() += l.weight[std::size_t(k)] * sums[std::size_t(k)];
    }
}

LoudnessReading LoudnessMeter::Reading() const
{
    const std::vector<double>& chunks = chunks_;
    const std::int64_t samples = counted_;
    LoudnessReading reading;
    const std::int64_t chunk = chunkSamples_;
    const std::int64_t blockSamples = std::int64_t(kBlockChunks) * chunk;
    std::vector<double> blocks;             // mean square of every whole 400 ms block
    const std::int64_t wholeChunks = samples / chunk;
    for (std::int64_t j = 0; j + std::int64_t(kBlockChunks) <= wholeChunks; ++j) {
        double sum = 0;
        for (int i = 0; i < int(kBlockChunks); ++i)
            sum += chunks[std::size_t(j + i)];
        blocks.push_back(sum / double(blockSamples));
    }
    if (blocks.empty() && samples > 0) {
        // Too short for one block: the mean over what there is stands for it.
        reading.shortInput = true;
        double sum = 0;
        for (double c : chunks)
            sum += c;
        blocks.push_back(sum / double(samples));
    }
    auto gatedMean = [&](double gate) {
        double sum = 0;
        int n = 0;
        for (double b : blocks)
            if (b > 0 && Lkfs(b) > gate)
                sum += b, ++n;
        return n > 0 ? sum / n : 0.0;
    };
    const double absolute = gatedMean(kAbsoluteGate);
    if (absolute <= 0) {
        reading.silent = true;
        reading.lkfs = -HUGE_VAL;
        return reading;
    }
    reading.lkfs = Lkfs(gatedMean(std::max(kAbsoluteGate, Lkfs(absolute) + kRelativeGate)));
    return reading;
}

int DialnormForLoudness(double lkfs)
{
    if (!std::isfinite(lkfs))
        return 31;
    return std::clamp(int(std::lround(-RoundedToTenth(lkfs))), 1, 31);
}

std::string DescribeLoudness(double lkfs)
{
    char text[80];
    if (std::isfinite(lkfs))
        std::snprintf(text, sizeof text, "%.1f LKFS, dialogue level %d", RoundedToTenth(lkfs) + 0.0,
                      DialnormForLoudness(lkfs));
    else
        std::snprintf(text, sizeof text, "silent, dialogue level %d", DialnormForLoudness(lkfs));
    return text;
}
