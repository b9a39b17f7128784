#include "drc.h"

#include "drc_tables.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace a52 {

namespace {

const drc::ProfileCurve& Curve(DrcProfile profile)
{
    const int index = int(profile);
    if (index < 0 || index >= int(drc::kProfiles.size()))
        throw std::invalid_argument("DRC: no curve for this profile");
    return drc::kProfiles[std::size_t(index)];
}

int EffectiveDialnorm(int dialnorm) { return dialnorm <= 0 || dialnorm > 31 ? 31 : dialnorm; }

// Gain at a level already moved onto the table's dialogue level.
double TableGainDb(const drc::ProfileCurve& c, double level)
{
    if (level <= c.boostHighDb)
        return std::min(c.maxBoostDb, (c.boostHighDb - level) * (1.0 - 1.0 / c.boostRatio));
    double gain = 0.0;
    if (c.earlyCutRatio > 0 && level > c.earlyCutLowDb)
        gain -= (std::min(level, c.earlyCutHighDb) - c.earlyCutLowDb) * (1.0 - 1.0 / c.earlyCutRatio);
    if (level > c.cutLowDb)
        gain -= (std::min(level, c.cutHighDb) - c.cutLowDb) * (1.0 - 1.0 / c.cutRatio);
    return gain;
}

// Infinity reads as the loudest level.
double ToDb(double power) { return power > 1e-20 ? 10.0 * std::log10(power) : -200.0; }

} // namespace

double DrcStaticGainDb(DrcProfile profile, double levelDbfs, int dialnorm)
{
    return TableGainDb(Curve(profile), levelDbfs + EffectiveDialnorm(dialnorm) - drc::kTableDialnorm);
}

double DynrngGainDb(std::uint8_t code)
{
    const int x = (code >> 5) >= 4 ? (code >> 5) - 8 : (code >> 5);
    const int y = code & 31;
    return 20.0 * std::log10(std::ldexp((32.0 + y) / 64.0, x + 1));
}

std::uint8_t DynrngCode(double gainDb)
{
    // The exponent from the octave the gain falls in, the mantissa rounded; then the nearer in dB
    // of that code and its neighbour across an octave edge.
    if (std::isnan(gainDb))
        return 0;
    const double linear = std::pow(10.0, std::clamp(gainDb, -30.0, 30.0) / 20.0);
    int x = std::clamp(int(std::floor(std::log2(linear))), -4, 3);
    int y = std::clamp(int(std::lround(linear / std::ldexp(1.0, x + 1) * 64.0 - 32.0)), 0, 31);
    auto code = [](int ex, int my) { return std::uint8_t(((ex & 7) << 5) | my); };
    std::uint8_t best = code(x, y);
    for (std::uint8_t other : {code(std::min(x + 1, 3), 0), code(std::max(x - 1, -4), 31)})
        if (std::fabs(DynrngGainDb(other) - gainDb) < std::fabs(DynrngGainDb(best) - gainDb))
            best = other;
    return best;
}

double ComprGainDb(std::uint8_t code)
{
    const int x = (code >> 4) >= 8 ? (code >> 4) - 16 : (code >> 4);
    const int y = code & 15;
    return 20.0 * std::log10(std::ldexp((16.0 + y) / 32.0, x + 1));
}

std::uint8_t ComprCode(double gainDb)
{
    // The loudest code not above the gain; the quietest when none is.
    std::uint8_t best = 0x80;
    if (std::isnan(gainDb))
        return best;
    for (int code = 0; code < 256; ++code) {
        const double g = ComprGainDb(std::uint8_t(code));
        if (g <= gainDb && g > ComprGainDb(best))
            best = std::uint8_t(code);
    }
    return best;
}

void HalfBlockPowers(std::span<const std::span<const float>> channels, std::span<float> out)
{
    for (std::size_t i = 0; i < out.size(); ++i) {
        double sum = 0.0;
        for (const auto& channel : channels)
            for (std::size_t n = 256 * i; n < 256 * i + 256; ++n)
                sum += double(channel[n]) * channel[n];
        // Samples far beyond full scale (float input) must not overflow the float.
        const double mean = channels.empty() ? 0.0 : sum / (256.0 * double(channels.size()));
        out[i] = float(std::min(mean, double(std::numeric_limits<float>::max())));
    }
}

void HalfBlockPeaks(std::span<const std::span<const float>> channels, std::span<float> out)
{
    for (std::size_t i = 0; i < out.size(); ++i) {
        float peak = 0.0f;
        for (const auto& channel : channels)
            for (std::size_t n = 256 * i; n < 256 * i + 256; ++n)
                peak = std::max(peak, std::fabs(channel[n]));
        out[i] = peak;
    }
}

namespace {

int AttackHalfBlocks(int sampleRate)
{
    return std::max(1, int(std::lround(drc::kAttackWindowSeconds * sampleRate / 256.0)));
}

double ReleasePerHalfBlock(int sampleRate) { return drc::kReleaseDbPerSecond * 256.0 / sampleRate; }

} // namespace

// Clamped levels lie between the lowest boost start and 0 dBFS, clamped peaks within no wider
// a span; the look-back relies on it.
static_assert([] {
    for (const auto& curve : drc::kProfiles)
        if (curve.boostLowDb < -drc::kWidestLevelSpanDb)
            return false;
    return drc::kHighestPeakDb - drc::kLowestLimitedPeakDb <= drc::kWidestLevelSpanDb;
}());
static_assert([] {
    for (const auto& curve : drc::kProfiles)
        if (-drc::kRfModeBoostDb - curve.maxBoostDb <= drc::kLowestLimitedPeakDb)
            return false;
    return true;
}());

int DrcGain::LookbackHalfBlocks(int sampleRate)
{
    const int release = int(drc::kWidestLevelSpanDb / ReleasePerHalfBlock(sampleRate)) + 1;
    return release + AttackHalfBlocks(sampleRate) - 1;
}

double DrcGain::DecayingMaximum::Push(std::int64_t now, double value)
{
    // Differences of indices only, so a primed run computes the very same numbers.
    auto decayed = [&](const Candidate& c) { return c.level - double(now - c.index) * release_; };
    while (!candidates_.empty() && decayed(candidates_.back()) <= value)
        candidates_.pop_back();
    candidates_.push_back({now, value});
    while (now - candidates_.front().index >= window_)
        candidates_.pop_front();
    return decayed(candidates_.front());
}

DrcGain::DrcGain(DrcProfile profile, int dialnorm, int sampleRate)
    : profile_(profile),
      dialnorm_(EffectiveDialnorm(dialnorm)),
      attackHalfBlocks_(AttackHalfBlocks(sampleRate)),
      lookback_(LookbackHalfBlocks(sampleRate)),
      releasePerHalfBlock_(ReleasePerHalfBlock(sampleRate)),
      // Levels are kept on the table's dialogue level, clamped to where the curve bends.
      lowestDb_(Curve(profile).boostLowDb),
      highestDb_(std::min(Curve(profile).cutHighDb, double(dialnorm_ - drc::kTableDialnorm))),
      average_(releasePerHalfBlock_, std::int64_t((highestDb_ - lowestDb_) / releasePerHalfBlock_) + 1),
      peak_(releasePerHalfBlock_, std::int64_t((drc::kHighestPeakDb - drc::kLowestLimitedPeakDb) / releasePerHalfBlock_) + 1)
{
    Prime({}, {});
}

void DrcGain::Prime(std::span<const float> earlierPowers, std::span<const float> earlierPeaks)
{
    if (earlierPowers.size() != earlierPeaks.size())
        throw std::invalid_argument("DRC: as many peaks as powers");
    const auto lookback = std::size_t(lookback_);
    powers_.assign(std::size_t(attackHalfBlocks_), 0.0f);
    average_.Clear();
    peak_.Clear();
    count_ = 0;
    const std::size_t given = std::min(lookback, earlierPowers.size());
    for (std::size_t i = given; i < lookback; ++i)
        Push(0.0f, 0.0f);
    for (std::size_t i = earlierPowers.size() - given; i < earlierPowers.size(); ++i)
        Push(earlierPowers[i], earlierPeaks[i]);
}

DrcGain::Levels DrcGain::Push(float power, float peak)
{
    const std::int64_t now = count_++;
    // NaN (from NaN samples) counts as silence, not as a poison of the whole attack window.
    powers_[std::size_t(now % attackHalfBlocks_)] = power >= 0.0f ? power : 0.0f;
    // Summed oldest first, whatever the ring's position, so a primed run adds in the same order.
    double sum = 0.0;
    for (int i = attackHalfBlocks_ - 1; i >= 0; --i)
        sum += powers_[std::size_t((now - i + attackHalfBlocks_ * 2) % attackHalfBlocks_)];
    const double level = std::clamp(ToDb(sum / attackHalfBlocks_) + dialnorm_ - drc::kTableDialnorm,
                                    lowestDb_, highestDb_);
    const double peakDb = std::clamp(peak > 1e-10f ? 20.0 * std::log10(double(peak)) : -200.0, drc::kLowestLimitedPeakDb,
                                     drc::kHighestPeakDb);
    return {average_.Push(now, level), peak_.Push(now, peakDb)};
}

FrameDrc DrcGain::NextFrame(std::span<const float> framePowers, std::span<const float> framePeaks)
{
    if (framePowers.size() != 6 || framePeaks.size() != 6)
        throw std::invalid_argument("DRC: a frame has six half-block powers and peaks");
    FrameDrc drc;
    drc.comprDb = 1000.0;
    for (std::size_t k = 0; k < 6; ++k) {
        const Levels levels = Push(framePowers[k], framePeaks[k]);
        drc.dynrngDb[k] = TableGainDb(Curve(profile_), levels.average);
        drc.dynrng[k] = DynrngCode(drc.dynrngDb[k]);
        // The limit only bites on peaks above its clamp, which the static_assert keeps true.
        const double limit = levels.peakDb > drc::kLowestLimitedPeakDb ? -drc::kRfModeBoostDb - levels.peakDb : 1000.0;
        drc.comprDb = std::min({drc.comprDb, drc.dynrngDb[k], limit});
    }
    drc.compr = ComprCode(drc.comprDb);
    return drc;
}

} // namespace a52
