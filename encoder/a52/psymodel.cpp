#include "psymodel.h"

#include "bitalloc_tables.h"
#include "psymodel_tables.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace a52 {

namespace {

using tables::kBandSize;
using tables::kBandStart;

constexpr int kCodedBins = 253;

double Bark(double hz)
{
    return 13.0 * std::atan(0.00076 * hz) + 3.5 * std::atan((hz / 7500.0) * (hz / 7500.0));
}

// Threshold in quiet of a tone, dB SPL (frequency in kHz).
double QuietSpl(double khz)
{
    khz = std::max(khz, 0.02);
    const double spl = 3.64 * std::pow(khz, -0.8) - 6.5 * std::exp(-0.6 * (khz - 3.3) * (khz - 3.3)) +
                       1e-3 * khz * khz * khz * khz;
    return std::min(spl, 90.0);
}

float PowerRatio(double db) { return float(std::pow(10.0, db / 10.0)); }

// log2 to within a twelfth: the float's exponent and its mantissa read as a fraction.
inline float RoughLog2(float x)
{
    return float(std::bit_cast<std::uint32_t>(x)) * (1.0f / float(1 << 23)) - 127.0f;
}

// Its inverse, for x in [-126, 127]: within 6 % (a quarter of a dB).
inline float RoughExp2(float x)
{
    return std::bit_cast<float>(std::uint32_t((x + 127.0f) * float(1 << 23)));
}

// Tonality is judged over tiles of this many bins around each band's centre.
constexpr int kTileBins = 8;
constexpr int kTiles = (kCodedBins + kTileBins - 1) / kTileBins;

}  // namespace

std::int16_t LevelUnits(float energyPerBin)
{
    // A coefficient of magnitude m has exponent about -log2 m - 0.5: 3072 + 64 log2(m^2) + 64.
    const float units = 3072.0f + 64.0f * RoughLog2(std::max(energyPerBin, 1e-30f)) + 64.0f;
    return std::int16_t(std::clamp(units, -8000.0f, 8000.0f));
}

PsyModel::PsyModel(int fscod)
{
    const double binHz = kSampleRates[std::size_t(std::clamp(fscod, 0, 2))] / 512.0;
    std::array<double, kAllocBands> bark{}, hz{};
    for (int b = 0; b < kAllocBands; ++b) {
        hz[std::size_t(b)] = (kBandStart[std::size_t(b)] + 0.5 * kBandSize[std::size_t(b)]) * binHz;
        bark[std::size_t(b)] = Bark(hz[std::size_t(b)]);
    }
    for (int b = 0; b < kAllocBands; ++b) {
        const std::size_t i = std::size_t(b);
        if (b > 0) {
            const double slope = psy::kUpperSlope + psy::kUpperSlopeHz / hz[i - 1];
            up_[i] = PowerRatio(-slope * (bark[i] - bark[i - 1]));
        }
        if (b + 1 < kAllocBands)
            down_[i] = PowerRatio(-psy::kLowerSlope * (bark[i + 1] - bark[i]));
        const double noise = psy::kNoiseOffset + psy::kNoiseOffsetPerBarkAbove12 * std::max(0.0, bark[i] - 12.0);
        const double tone = std::min(psy::kToneOffset + bark[i], psy::kMaxToneOffset);
        noiseLog2_[i] = float(-noise / 10.0 * std::log2(10.0));
        toneLog2_[i] = float(-tone / 10.0 * std::log2(10.0));
        quiet_[i] = float(psy::kFullScaleEnergy * std::pow(10.0, (QuietSpl(hz[i] / 1000.0) - psy::kFullScaleSpl) / 10.0));
        perBinLog2_[i] = float(std::log2(double(kBandSize[i])));
    }
    // A flat spectrum (energy in proportion to width) spread is scaled back to itself.
    std::array<float, kAllocBands> upSum{}, downSum{};
    for (int b = 0; b < kAllocBands; ++b) {
        const std::size_t i = std::size_t(b);
        upSum[i] = float(kBandSize[i]) + (b > 0 ? up_[i] * upSum[i - 1] : 0.0f);
    }
    for (int b = kAllocBands - 1; b >= 0; --b) {
        const std::size_t i = std::size_t(b);
        downSum[i] = float(kBandSize[i]) + (b + 1 < kAllocBands ? down_[i] * downSum[i + 1] : 0.0f);
        norm_[i] = float(kBandSize[i]) / (upSum[i] + downSum[i] - float(kBandSize[i]));
    }
    forwardDecay_ = PowerRatio(-psy::kForwardDecayDb);
}

// The frame's blocks side by side, one lane each: every pass over bins and bands runs
// across the lanes at once, so the serial chains of the spreading cost one step per band.
void PsyModel::Analyse(const BlockCoefs& coefs, std::array<BandLevels, kAudioBlocks>& out) const
{
    constexpr int kLanes = 8;
    using Lanes = std::array<float, kLanes>;
    constexpr int kBins = kTiles * kTileBins;
    alignas(32) std::array<Lanes, kBins> p;
    for (int k = 0; k < kBins; ++k) {
        const int bin = std::min(k, kCodedBins - 1);
        for (int b = 0; b < kLanes; ++b) {
            const float v = b < kAudioBlocks ? coefs[std::size_t(b)][std::size_t(bin)] : 0.0f;
            p[std::size_t(k)][std::size_t(b)] = v * v + 1e-20f;
        }
    }
    alignas(32) std::array<Lanes, kTiles> tonality;
    for (int t = 0; t < kTiles; ++t) {
        Lanes sum{}, logSum{};
        for (int k = t * kTileBins; k < (t + 1) * kTileBins; ++k)
            for (int b = 0; b < kLanes; ++b) {
                sum[std::size_t(b)] += p[std::size_t(k)][std::size_t(b)];
                logSum[std::size_t(b)] += RoughLog2(p[std::size_t(k)][std::size_t(b)]);
            }
        // Tonality from spectral flatness: 1 for a clear tone, 0 for noise.
        for (int b = 0; b < kLanes; ++b) {
            const float flatnessDb = 3.0103f * (logSum[std::size_t(b)] * (1.0f / kTileBins) -
                                                RoughLog2(sum[std::size_t(b)] * (1.0f / kTileBins)));
            tonality[std::size_t(t)][std::size_t(b)] = std::clamp(
                (flatnessDb - psy::kNoiseFlatnessDb) / (psy::kToneFlatnessDb - psy::kNoiseFlatnessDb), 0.0f, 1.0f);
        }
    }
    alignas(32) std::array<Lanes, kAllocBands> energy, masker, upward, downward;
    for (int band = 0; band < kAllocBands; ++band) {
        const std::size_t i = std::size_t(band);
        const int first = kBandStart[i], width = kBandSize[i];
        Lanes e{};
        for (int k = first; k < first + width; ++k)
            for (int b = 0; b < kLanes; ++b)
                e[std::size_t(b)] += p[std::size_t(k)][std::size_t(b)];
        energy[i] = e;
        const Lanes& tone = tonality[std::size_t((first + width / 2) / kTileBins)];
        const float noise = noiseLog2_[i], toneSpan = toneLog2_[i] - noiseLog2_[i];
        for (int b = 0; b < kLanes; ++b)
            masker[i][std::size_t(b)] = e[std::size_t(b)] * RoughExp2(noise + tone[std::size_t(b)] * toneSpan);
    }
    // Two passes spread the maskers upward and downward.
    upward[0] = masker[0];
    for (int band = 1; band < kAllocBands; ++band)
        for (int b = 0; b < kLanes; ++b)
            upward[std::size_t(band)][std::size_t(b)] =
                masker[std::size_t(band)][std::size_t(b)] + up_[std::size_t(band)] * upward[std::size_t(band) - 1][std::size_t(b)];
    downward[kAllocBands - 1] = masker[kAllocBands - 1];
    for (int band = kAllocBands - 2; band >= 0; --band)
        for (int b = 0; b < kLanes; ++b)
            downward[std::size_t(band)][std::size_t(b)] =
                masker[std::size_t(band)][std::size_t(b)] + down_[std::size_t(band)] * downward[std::size_t(band) + 1][std::size_t(b)];
    for (int band = 0; band < kAllocBands; ++band) {
        const std::size_t i = std::size_t(band);
        const float perBin = 1.0f / float(kBandSize[i]);
        float previous = 0;
        for (int b = 0; b < kAudioBlocks; ++b) {
            const std::size_t l = std::size_t(b);
            float threshold = (upward[i][l] + downward[i][l] - masker[i][l]) * norm_[i];
            threshold = std::max({threshold, quiet_[i], previous * forwardDecay_});
            previous = threshold;
            out[l].energy[i] = LevelUnits(energy[i][l] * perBin);
            out[l].threshold[i] = LevelUnits(threshold * perBin);
        }
    }
}

}  // namespace a52
