#include "exponents.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace a52 {
namespace {

constexpr int kMaxBins = 256;
constexpr int kBlocks = 6;
// Each 6 dB step a bin's exponent loses to a shared or grouped set costs its block this
// share of a bit: the mantissa needs about a bit more to keep its precision, and a bin
// left without one is dithered that much louder. Measured on the ear model's tuning
// material (0.6 to 1.2 tried; 1.0 kept too many sets, 0.6 too few). Fewer sets mean
// fewer masks to compute: the quick choice (-fba 1) counts 0.6, which with its quicker
// search cost 0.17 dB of noise-to-mask ratio there.
constexpr int kFifthsPerStep = 4;
constexpr int kQuickFifthsPerStep = 3;

// Greatest sequence not above v whose neighbours differ by at most 2, with v[0]
// also at most first + 2 when first >= 0 (first is the preceding, fixed value).
void LimitSteps(std::span<std::uint8_t> v, int& first) {
    int prev = first >= 0 ? first : v.empty() ? 0 : v[0];
    for (auto& x : v) {
        x = static_cast<std::uint8_t>(std::min<int>(x, prev + 2));
        prev = x;
    }
    for (std::size_t k = v.size(); k-- > 1;) v[k - 1] = static_cast<std::uint8_t>(std::min<int>(v[k - 1], v[k] + 2));
    if (first >= 0 && !v.empty()) first = std::min<int>(first, v[0] + 2);
}

// Group minima of exps[offset..) in steps of width, limited, written back.
void ApplyGroups(std::span<std::uint8_t> exps, int offset, int width, int values, int& first) {
    const int n = static_cast<int>(exps.size());
    std::array<std::uint8_t, kMaxBins> v{};
    const std::uint8_t* e = exps.data() + offset;
    const int whole = std::clamp((n - offset) / width, 0, values);
    switch (width) {
    case 1: std::copy(e, e + whole, v.begin()); break;
    case 2:
        for (int k = 0; k < whole; ++k) v[k] = std::min(e[2 * k], e[2 * k + 1]);
        break;
    default:
        for (int k = 0; k < whole; ++k)
            v[k] = std::min(std::min(e[4 * k], e[4 * k + 1]), std::min(e[4 * k + 2], e[4 * k + 3]));
        break;
    }
    for (int k = whole; k < values; ++k) {
        const int lo = offset + k * width;
        if (lo >= n) {  // tail the decoder rebuilds but nobody uses: repeat
            v[k] = v[k - 1];
            continue;
        }
        const int hi = std::min(lo + width, n);
        v[k] = *std::min_element(exps.begin() + lo, exps.begin() + hi);
    }
    LimitSteps(std::span(v.data(), values), first);
    std::uint8_t* out = exps.data() + offset;
    switch (width) {
    case 1: std::copy(v.begin(), v.begin() + whole, out); break;
    case 2:
        for (int k = 0; k < whole; ++k) out[2 * k] = out[2 * k + 1] = v[k];
        break;
    default:
        for (int k = 0; k < whole; ++k) out[4 * k] = out[4 * k + 1] = out[4 * k + 2] = out[4 * k + 3] = v[k];
        break;
    }
    for (int k = whole; k < values; ++k) {
        const int lo = offset + k * width;
        const int hi = std::min(lo + width, n);
        for (int i = lo; i < hi; ++i) exps[i] = v[k];
    }
}

// dst[i] = min(dst[i], src[i]).
void MinInto(std::span<std::uint8_t> dst, std::span<const std::uint8_t> src) {
    const std::size_t n = dst.size();
    std::size_t i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        auto* d = reinterpret_cast<__m128i*>(&dst[i]);
        _mm_storeu_si128(d, _mm_min_epu8(_mm_loadu_si128(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(&src[i]))));
    }
#endif
    for (; i < n; ++i) dst[i] = std::min(dst[i], src[i]);
}

int SumOf(const std::uint8_t* e, int n) {
    int k = 0, sum = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    for (; k + 16 <= n; k += 16)
        acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e + k)), zero));
    sum = _mm_cvtsi128_si32(acc) + _mm_cvtsi128_si32(_mm_srli_si128(acc, 8));
#endif
    for (; k < n; ++k) sum += e[k];
    return sum;
}

// Sums of a set's exponents grouped by 1, 2 and 4 bins from `offset` on, each group at
// its minimum as the decoder rebuilds it (before the limit on steps between groups).
struct GroupedSums {
    int d15 = 0, d25 = 0, d45 = 0;
};

// With `next`, e is first lowered to min(e, next) in the same pass (e then holds the
// minima of one more block).
GroupedSums SumGroupMinima(std::uint8_t* e, int n, int offset, const std::uint8_t* next = nullptr) {
    if (next)
        for (int k = 0; k < offset; ++k) e[k] = std::min(e[k], next[k]);
    GroupedSums s;
    for (int k = 0; k < offset; ++k) s.d15 += e[k];
    s.d25 = s.d45 = s.d15;
    int k = offset;
    int s1 = 0, s2 = 0, s4 = 0;
#ifdef __SSE2__
    {
        const __m128i zero = _mm_setzero_si128(), low16 = _mm_set1_epi16(0xff), low32 = _mm_set1_epi32(0xffff);
        __m128i a1 = zero, a2 = zero, a4 = zero;
        for (; k + 16 <= n; k += 16) {
            auto* at = reinterpret_cast<__m128i*>(e + k);
            __m128i v = _mm_loadu_si128(at);
            if (next) {
                v = _mm_min_epu8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(next + k)));
                _mm_storeu_si128(at, v);
            }
            a1 = _mm_add_epi64(a1, _mm_sad_epu8(v, zero));
            const __m128i m2 = _mm_min_epi16(_mm_and_si128(v, low16), _mm_srli_epi16(v, 8));
            a2 = _mm_add_epi64(a2, _mm_sad_epu8(m2, zero));
            const __m128i m4 = _mm_min_epi16(_mm_and_si128(m2, low32), _mm_srli_epi32(m2, 16));
            a4 = _mm_add_epi64(a4, _mm_sad_epu8(m4, zero));
        }
        const auto total = [](__m128i a) { return _mm_cvtsi128_si32(a) + _mm_cvtsi128_si32(_mm_srli_si128(a, 8)); };
        s1 = total(a1);
        s2 = total(a2);
        s4 = total(a4);
    }
#endif
    if (next)
        for (int t = k; t < n; ++t) e[t] = std::min(e[t], next[t]);
    for (; k + 4 <= n; k += 4) {
        const int a = std::min(e[k], e[k + 1]), b = std::min(e[k + 2], e[k + 3]);
        s1 += e[k] + e[k + 1] + e[k + 2] + e[k + 3];
        s2 += a + b;
        s4 += std::min(a, b);
    }
    s.d15 += s1;
    s.d25 += 2 * s2;
    s.d45 += 4 * s4;
    if (k < n) {
        int m = 255;
        for (int t = k; t < n; ++t) {
            s.d15 += e[t];
            m = std::min<int>(m, e[t]);
        }
        s.d45 += m * (n - k);
        for (int t = k; t < n; t += 2) {
            const int hi = std::min(t + 2, n);
            s.d25 += (hi - t) * *std::min_element(e + t, e + hi);
        }
    }
    return s;
}

}  // namespace

void ExtractExponents(std::span<const float> coefs, std::span<std::uint8_t> exps) {
    assert(exps.size() >= coefs.size());
    const std::size_t n = coefs.size();
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i bias = _mm_set1_epi32(126), byte = _mm_set1_epi32(0xff);
    const __m128i most = _mm_set1_epi8(kMaxExponent);
    const auto shifts = [&](std::size_t at) {
        const __m128i bits = _mm_castps_si128(_mm_loadu_ps(&coefs[at]));
        return _mm_sub_epi32(bias, _mm_and_si128(_mm_srli_epi32(bits, 23), byte));
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i lo = _mm_packs_epi32(shifts(i), shifts(i + 4));
        const __m128i hi = _mm_packs_epi32(shifts(i + 8), shifts(i + 12));
        // Unsigned saturation takes negative shifts to 0; then at most 24.
        const __m128i e = _mm_min_epu8(_mm_packus_epi16(lo, hi), most);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&exps[i]), e);
    }
#endif
    for (; i < n; ++i) {
        // |c| in [2^(b-127), 2^(b-126)) for biased exponent b: 126 - b shifts reach [0.5, 1).
        const int biased = static_cast<int>((std::bit_cast<std::uint32_t>(coefs[i]) >> 23) & 0xff);
        exps[i] = static_cast<std::uint8_t>(std::clamp(126 - biased, 0, kMaxExponent));
    }
}

void ChooseExpStrategies(const std::array<std::span<const std::uint8_t>, kBlocks>& blockExps, ExpChannel kind,
                         unsigned mustSend, bool quick, std::array<ExpStrategy, kBlocks>& out,
                         const std::array<std::span<std::uint8_t>, kBlocks>* encoded) {
    const int perStep = quick ? kQuickFifthsPerStep : kFifthsPerStep;
    const int n = static_cast<int>(blockExps[0].size());
    assert(n > 0 && n <= kMaxBins);
    const bool coupling = kind == ExpChannel::Coupling;
    // The LFE channel may only send D15.
    const int strategies = kind == ExpChannel::Lfe ? 1 : 3;
    constexpr std::array<ExpStrategy, 3> kCoded = {ExpStrategy::D15, ExpStrategy::D25, ExpStrategy::D45};
    // chbwcod and gainrng come with a full-bandwidth channel's new set; gainrng alone
    // with a coupled one's.
    const int overhead = kind == ExpChannel::Full ? 8 : kind == ExpChannel::Coupled ? 2 : 0;
    std::array<int, 3> fifths{};
    for (int s = 0; s < strategies; ++s)
        fifths[s] = 5 * (overhead + (coupling ? CplExponentBits(n, kCoded[s]) : ExponentBits(n, kCoded[s], false)));
    std::array<int, kBlocks + 1> prefix{};  // exponent sums of the blocks before
    for (int b = 0; b < kBlocks; ++b) prefix[b + 1] = prefix[b] + SumOf(blockExps[b].data(), n);
    const auto lostSteps = [&](int from, int to, int codedSum) { return prefix[to] - prefix[from] - (to - from) * codedSum; };

    // Cheapest split of blocks [0, j) into sets, each serving a run of blocks: runs
    // are costed with the groups' minima before the limit on steps, which alone
    // would need every run coded three times; the winner's strategies are exact below.
    std::array<int, kBlocks + 1> best{}, from{};
    std::array<int, kBlocks + 1> how{};
    for (int j = 1; j <= kBlocks; ++j) best[j] = std::numeric_limits<int>::max();
    std::array<std::uint8_t, kMaxBins> shared{};
    for (int i = 0; i < kBlocks; ++i) {
        std::copy(blockExps[i].begin(), blockExps[i].begin() + n, shared.begin());
        for (int j = i + 1; j <= kBlocks; ++j) {
            if (j > i + 1 && (mustSend & (1u << (j - 1))))
                break;
            // From the second block on, the run's minima take in its last block as they are summed.
            const GroupedSums g = SumGroupMinima(shared.data(), n, coupling ? 0 : 1,
                                                 j > i + 1 ? blockExps[j - 1].data() : nullptr);
            const std::array<int, 3> sums = {g.d15, g.d25, g.d45};
            for (int s = 0; s < strategies; ++s) {
                const int cost = best[i] + fifths[s] + perStep * lostSteps(i, j, sums[s]);
                if (cost < best[j]) {
                    best[j] = cost;
                    from[j] = i;
                    how[j] = s;
                }
            }
        }
    }
    out.fill(ExpStrategy::Reuse);
    // Two buffers: the cheapest strategy's exponents so far and the next candidate's.
    std::array<std::array<std::uint8_t, kMaxBins>, 2> coded{};
    for (int j = kBlocks; j > 0; j = from[j]) {
        const int i = from[j];
        out[i] = kCoded[how[j]];
        if (strategies == 1 && !encoded)
            continue;
        std::copy(blockExps[i].begin(), blockExps[i].begin() + n, shared.begin());
        for (int r = i + 1; r < j; ++r) MinInto(std::span(shared.data(), n), blockExps[r].first(n));
        int kept = 0;
        if (strategies == 1) {
            std::copy(shared.begin(), shared.begin() + n, coded[0].begin());
            ApplyExpStrategy(std::span(coded[0].data(), n), out[i], true);
        } else {
            // The step limit only lowers exponents: a strategy whose cost without it already
            // exceeds the cheapest exact cost cannot win. The likeliest goes first; ties go
            // to the finer strategy.
            const GroupedSums g = SumGroupMinima(shared.data(), n, coupling ? 0 : 1);
            const std::array<int, 3> sums = {g.d15, g.d25, g.d45};
            std::array<int, 3> bound{}, order = {0, 1, 2};
            for (int s = 0; s < strategies; ++s) bound[s] = fifths[s] + perStep * lostSteps(i, j, sums[s]);
            std::sort(order.begin(), order.begin() + strategies,
                      [&](int a, int b) { return bound[a] != bound[b] ? bound[a] < bound[b] : a < b; });
            int cheapest = std::numeric_limits<int>::max(), chosen = 0;
            const auto better = [&](int cost, int s) { return cost < cheapest || (cost == cheapest && s < chosen); };
            for (const int s : std::span(order).first(std::size_t(strategies))) {
                if (!better(bound[s], s))
                    continue;
                auto& candidate = coded[std::size_t(1 - kept)];
                std::copy(shared.begin(), shared.begin() + n, candidate.begin());
                if (coupling)
                    ApplyCplExpStrategy(std::span(candidate.data(), n), kCoded[s]);
                else
                    ApplyExpStrategy(std::span(candidate.data(), n), kCoded[s]);
                const int cost = fifths[s] + perStep * lostSteps(i, j, SumOf(candidate.data(), n));
                if (better(cost, s)) {
                    cheapest = cost;
                    chosen = s;
                    kept = 1 - kept;
                }
            }
            out[i] = kCoded[chosen];
        }
        if (encoded)
            for (int r = i; r < j; ++r)
                std::copy(coded[std::size_t(kept)].begin(), coded[std::size_t(kept)].begin() + n, (*encoded)[r].begin());
    }
}

void ShareExponents(const std::array<std::span<std::uint8_t>, kBlocks>& blockExps,
                    const std::array<ExpStrategy, kBlocks>& strategies) {
    assert(strategies[0] != ExpStrategy::Reuse);
    int leader = 0;
    for (int b = 1; b < kBlocks; ++b) {
        if (strategies[b] != ExpStrategy::Reuse) {
            leader = b;
            continue;
        }
        MinInto(blockExps[leader], blockExps[b].first(blockExps[leader].size()));
    }
}

void ApplyExpStrategy(std::span<std::uint8_t> exps, ExpStrategy s, bool isLfe) {
    assert(!isLfe || s == ExpStrategy::D15 || s == ExpStrategy::Reuse);
    (void)isLfe;
    if (s == ExpStrategy::Reuse || exps.empty()) return;
    const int values = 3 * ExponentGroupCount(static_cast<int>(exps.size()), s);
    int first = std::min<int>(exps[0], 15);
    ApplyGroups(exps, 1, ExpGroupWidth(s), values, first);
    exps[0] = static_cast<std::uint8_t>(first);
}

void ApplyCplExpStrategy(std::span<std::uint8_t> exps, ExpStrategy s) {
    if (s == ExpStrategy::Reuse || exps.empty()) return;
    // Any first value is reachable: the reference is the even value at or just below it.
    int first = -1;
    ApplyGroups(exps, 0, ExpGroupWidth(s), 3 * CplExponentGroupCount(static_cast<int>(exps.size()), s), first);
}

namespace {

template <typename Apply>
void EncodeExponents(const std::array<std::span<std::uint8_t>, kBlocks>& blockExps,
                     const std::array<ExpStrategy, kBlocks>& strategies, Apply apply) {
    ShareExponents(blockExps, strategies);
    int leader = 0;
    for (int b = 0; b < kBlocks; ++b) {
        if (strategies[b] == ExpStrategy::Reuse) {
            std::copy(blockExps[leader].begin(), blockExps[leader].end(), blockExps[b].begin());
        } else {
            leader = b;
            apply(blockExps[b], strategies[b]);
        }
    }
}

}  // namespace

void EncodeChannelExponents(const std::array<std::span<std::uint8_t>, kBlocks>& blockExps,
                            const std::array<ExpStrategy, kBlocks>& strategies, bool isLfe) {
    EncodeExponents(blockExps, strategies, [isLfe](std::span<std::uint8_t> e, ExpStrategy s) { ApplyExpStrategy(e, s, isLfe); });
}

void EncodeCplChannelExponents(const std::array<std::span<std::uint8_t>, kBlocks>& blockExps,
                               const std::array<ExpStrategy, kBlocks>& strategies) {
    EncodeExponents(blockExps, strategies, ApplyCplExpStrategy);
}

int ExponentGroupCount(int count, ExpStrategy s) {
    switch (s) {
    case ExpStrategy::D15: return (count - 1) / 3;
    case ExpStrategy::D25: return (count - 1 + 3) / 6;
    case ExpStrategy::D45: return (count - 1 + 9) / 12;
    case ExpStrategy::Reuse: break;
    }
    return 0;
}

int CplExponentGroupCount(int count, ExpStrategy s) {
    return s == ExpStrategy::Reuse ? 0 : count / (3 * ExpGroupWidth(s));
}

namespace {

int PackGroups(std::span<const std::uint8_t> exps, int offset, int width, int groupCount, int prev,
               std::span<std::uint8_t> groups) {
    assert(std::ssize(groups) >= groupCount);
    const int n = static_cast<int>(exps.size());
    for (int g = 0; g < groupCount; ++g) {
        int code = 0;
        for (int j = 0; j < 3; ++j) {
            const int at = offset + (g * 3 + j) * width;
            const int v = at < n ? exps[at] : prev;
            assert(std::abs(v - prev) <= 2);
            code = code * 5 + (v - prev + 2);
            prev = v;
        }
        groups[g] = static_cast<std::uint8_t>(code);
    }
    return groupCount;
}

}  // namespace

int GroupExponents(std::span<const std::uint8_t> exps, ExpStrategy s, std::uint8_t& absExp,
                   std::span<std::uint8_t> groups) {
    if (s == ExpStrategy::Reuse || exps.empty()) return 0;
    assert(exps[0] <= 15);
    absExp = exps[0];
    return PackGroups(exps, 1, ExpGroupWidth(s), ExponentGroupCount(static_cast<int>(exps.size()), s),
                      exps[0], groups);
}

int GroupCplExponents(std::span<const std::uint8_t> exps, ExpStrategy s, std::uint8_t& absExp,
                      std::span<std::uint8_t> groups) {
    if (s == ExpStrategy::Reuse || exps.empty()) return 0;
    absExp = static_cast<std::uint8_t>(exps[0] >> 1);
    return PackGroups(exps, 0, ExpGroupWidth(s), CplExponentGroupCount(static_cast<int>(exps.size()), s),
                      absExp << 1, groups);
}

int ExponentBits(int count, ExpStrategy s, bool /*isLfe: its count of 7 says it*/) {
    return s == ExpStrategy::Reuse ? 0 : 4 + 7 * ExponentGroupCount(count, s);
}

int CplExponentBits(int count, ExpStrategy s) {
    return s == ExpStrategy::Reuse ? 0 : 4 + 7 * CplExponentGroupCount(count, s);
}

}  // namespace a52
