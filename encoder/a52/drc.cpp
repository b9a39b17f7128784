#include "drc.h"

#include "drc_tables.h"

#include <algorithm>
#include <cmath>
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

double ToDb(double power) { return 10.0 * std::log10(std::max(power, 1e-20)); }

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

void HalfBlockPowers(std::span<const std::span<const float>> channels, std::span<float> out)
{
    for (std::size_t i = 0; i < out.size(); ++i) {
        double sum = 0.0;
        for (const auto& channel : channels)
            for (std::size_t n = 256 * i; n < 256 * i + 256; ++n)
                sum += double(channel[n]) * channel[n];
        out[i] = channels.empty() ? 0.0f : float(sum / (256.0 * double(channels.size())));
    }
}

namespace {

int AttackHalfBlocks(int sampleRate)
{
    return std::max(1, int(std::lround(drc::kAttackWindowSeconds * sampleRate / 256.0)));
}

double ReleasePerHalfBlock(int sampleRate) { return drc::kReleaseDbPerSecond * 256.0 / sampleRate; }

} // namespace

// Clamped levels lie between the lowest boost start and 0 dBFS; the look-back relies on it.
static_assert([] {
    for (const auto& curve : drc::kProfiles)
        if (curve.boostLowDb < -drc::kWidestLevelSpanDb)
            return false;
    return true;
}());

int DrcGain::LookbackHalfBlocks(int sampleRate)
{
    const int release = int(drc::kWidestLevelSpanDb / ReleasePerHalfBlock(sampleRate)) + 1;
    return release + AttackHalfBlocks(sampleRate) - 1;
}

DrcGain::DrcGain(DrcProfile profile, int dialnorm, int sampleRate)
    : profile_(profile),
      dialnorm_(EffectiveDialnorm(dialnorm)),
      attackHalfBlocks_(AttackHalfBlocks(sampleRate)),
      releasePerHalfBlock_(ReleasePerHalfBlock(sampleRate))
{
    const auto& curve = Curve(profile);
    // Levels are kept on the table's dialogue level, clamped to where the curve bends.
    lowestDb_ = curve.boostLowDb;
    highestDb_ = std::min(curve.cutHighDb, double(dialnorm_ - drc::kTableDialnorm));
    releaseWindow_ = std::int64_t((highestDb_ - lowestDb_) / releasePerHalfBlock_) + 1;
    Prime({});
}

void DrcGain::Prime(std::span<const float> earlierPowers)
{
    const std::size_t lookback = std::size_t(releaseWindow_ + attackHalfBlocks_ - 1);
    powers_.assign(std::size_t(attackHalfBlocks_), 0.0f);
    candidates_.clear();
    count_ = 0;
    const std::size_t given = std::min(lookback, earlierPowers.size());
    for (std::size_t i = given; i < lookback; ++i)
        Push(0.0f);
    for (float power : earlierPowers.last(given))
        Push(power);
}

double DrcGain::Push(float power)
{
    const std::int64_t now = count_++;
    powers_[std::size_t(now % attackHalfBlocks_)] = power;
    // Summed oldest first, whatever the ring's position, so a primed run adds in the same order.
    double sum = 0.0;
    for (int i = attackHalfBlocks_ - 1; i >= 0; --i)
        sum += powers_[std::size_t((now - i + attackHalfBlocks_ * 2) % attackHalfBlocks_)];
    const double level = std::clamp(ToDb(sum / attackHalfBlocks_) + dialnorm_ - drc::kTableDialnorm,
                                    lowestDb_, highestDb_);

    auto decayed = [&](const Candidate& c) { return c.level - double(now - c.index) * releasePerHalfBlock_; };
    while (!candidates_.empty() && decayed(candidates_.back()) <= level)
        candidates_.pop_back();
    candidates_.push_back({now, level});
    while (now - candidates_.front().index >= releaseWindow_)
        candidates_.pop_front();
    return decayed(candidates_.front());
}

std::array<double, 6> DrcGain::NextFrameGainsDb(std::span<const float> framePowers)
{
    if (framePowers.size() != 6)
        throw std::invalid_argument("DRC: a frame has six half-block powers");
    std::array<double, 6> gains{};
    for (std::size_t k = 0; k < 6; ++k)
        gains[k] = TableGainDb(Curve(profile_), Push(framePowers[k]));
    return gains;
}

std::array<std::uint8_t, 6> DrcGain::NextFrameCodes(std::span<const float> framePowers)
{
    std::array<std::uint8_t, 6> codes{};
    const auto gains = NextFrameGainsDb(framePowers);
    for (std::size_t k = 0; k < 6; ++k)
        codes[k] = DynrngCode(gains[k]);
    return codes;
}

} // namespace a52
