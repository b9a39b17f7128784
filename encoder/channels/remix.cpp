/*
 * Builds the gain matrix that carries the channels of one mask to those of another, with a text
 * telling what was done. PositionIndex turns both masks into row and column numbers; MakeRemix
 * then places each input position, gathers notes on the way, and finally has LimitPeak scale the
 * result. MixLevelsFor supplies the centre and surround gains. ChannelPositionsKnown states which
 * masks may come in, and MakeRemix leans on it: it writes to the right surround after testing only
 * for the left.
 */
#include "channels/remix.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kMinus3dB = 0.70710678;

// Positions as the remix sees them; side and back surrounds are one pair
// unless the input has both (7.1), when the back pair is the extra one.
enum Position { L, R, C, Lfe, Ls, Rs, S, Lb, Rb, kPositions };

std::array<int, kPositions> PositionIndex(std::uint64_t mask)
{
    // A channel's number is its rank among the set bits, lowest first, and -1 marks an absent
    // position. In 7.1 the back pair gets 4 and 5 and the side pair 6 and 7. A bit with no
    // position here still advances the count, so the channels after it keep their right numbers.
    std::array<int, kPositions> index;
    index.fill(-1);
    const bool sides = (mask & AV_CH_SIDE_LEFT) != 0;
    int channel = 0;
    for (int bit = 0; bit < 64; ++bit) {
        const std::uint64_t flag = std::uint64_t(1) << bit;
        if (!(mask & flag))
            continue;
        Position p = kPositions;
        switch (flag) {
        case AV_CH_FRONT_LEFT: p = L; break;
        case AV_CH_FRONT_RIGHT: p = R; break;
        case AV_CH_FRONT_CENTER: p = C; break;
        case AV_CH_LOW_FREQUENCY: p = Lfe; break;
        case AV_CH_BACK_LEFT: p = sides ? Lb : Ls; break;
        case AV_CH_BACK_RIGHT: p = sides ? Rb : Rs; break;
        case AV_CH_BACK_CENTER: p = S; break;
        case AV_CH_SIDE_LEFT: p = Ls; break;
        case AV_CH_SIDE_RIGHT: p = Rs; break;
        default: break;
        }
        if (p != kPositions)
            index[p] = channel;
        ++channel;
    }
    return index;
}

} // namespace

MixLevels MixLevelsFor(int centreMixCode, int surroundMixCode)
{
    constexpr std::array<double, 3> centre = {kMinus3dB, 0.59460356, 0.5};  // -3, -4.5, -6 dB
    constexpr std::array<double, 3> surround = {kMinus3dB, 0.5, 0.0};      // -3, -6 dB, -inf
    // Codes outside 0..2 take the nearest end, which keeps the index in range. Surround code 2
    // gives gain 0 and so keeps surrounds out of a left/right or mono down-mix.
    return {centre[std::size_t(std::clamp(centreMixCode, 0, 2))],
            surround[std::size_t(std::clamp(surroundMixCode, 0, 2))]};
}

double LimitPeak(RemixMatrix& matrix)
{
    // The sum of a row's absolute gains is the highest level full-scale inputs can reach in that
    // output. The largest sum scales all rows alike, so the balance between outputs is kept: 5.1
    // to stereo at the default levels sums to 1 + 0.707 + 0.707 = 2.414, a gain of 0.414 or -7.7
    // dB. Rows already within 1 are not raised.
    double peak = 0;
    for (const auto& row : matrix) {
        double sum = 0;
        for (double g : row)
            sum += std::abs(g);
        peak = std::max(peak, sum);
    }
    if (peak <= 1.0)
        return 1.0;
    for (auto& row : matrix)
        for (double& g : row)
            g /= peak;
    return 1.0 / peak;
}

std::string Decibels(double gain)
{
    char text[32];
    // The logarithm of 0 has no finite value, so silence is worded by hand.
    if (gain <= 0)
        std::snprintf(text, sizeof text, "-inf dB");
    else
        std::snprintf(text, sizeof text, "%.1f dB", 20 * std::log10(gain));
    return text;
}

bool ChannelPositionsKnown(std::uint64_t mask)
{
    constexpr std::uint64_t kAc3Positions = AV_CH_FRONT_LEFT | AV_CH_FRONT_RIGHT | AV_CH_FRONT_CENTER |
                                            AV_CH_LOW_FREQUENCY | AV_CH_BACK_CENTER;
    const std::uint64_t backs = AV_CH_BACK_LEFT | AV_CH_BACK_RIGHT;
    const std::uint64_t sides = AV_CH_SIDE_LEFT | AV_CH_SIDE_RIGHT;
    // Accepted ahead of the pair rules, which would turn it down for having sides and backs
    // together.
    if (mask == AV_CH_LAYOUT_7POINT1)
        return true;
    const std::uint64_t surround = mask & (backs | sides);
    if (mask & ~(kAc3Positions | backs | sides))
        return false;
    if (surround != 0 && surround != backs && surround != sides)
        return false;                       // half pairs, or sides and backs without 7.1's front
    if (surround != 0 && (mask & AV_CH_BACK_CENTER))
        return false;                       // 3 surrounds
    // An empty mask and LFE alone are both refused.
    return mask != 0 && (mask & ~AV_CH_LOW_FREQUENCY) != 0;
}

Remix MakeRemix(std::uint64_t from, std::uint64_t to, bool toDualMono, MixLevels levels)
{
    const auto in = PositionIndex(from);
    const auto out = PositionIndex(to);
    const int inCount = __builtin_popcountll(from);
    const int outCount = __builtin_popcountll(to);
    Remix remix;
    RemixMatrix& m = remix.matrix;
    // Starts all zero, so an output that no step below feeds stays silent and is counted near the
    // end.
    m.assign(std::size_t(outCount), std::vector<double>(std::size_t(inCount), 0.0));
    std::vector<std::string> notes;
    auto has = [](const std::array<int, kPositions>& index, Position p) { return index[p] >= 0; };
    // Neither index is tested: an absent position is -1 and would turn into a huge subscript, so
    // callers must know that both ends exist.
    auto add = [&](Position o, Position i, double gain) {
        m[std::size_t(out[o])][std::size_t(in[i])] += gain;
    };
    const bool outMono = has(out, C) && !has(out, L);
    const bool inFronts = has(in, L) || has(in, R);
    // A centre without fronts counts as mono even when surrounds or LFE come with it.
    const bool inMono = has(in, C) && !inFronts;

    // Every position the output has takes its input as it is.
    for (int p = 0; p < kPositions; ++p)
        if (has(in, Position(p)) && has(out, Position(p)) && !(outMono && p == C && !inMono))
            add(Position(p), Position(p), 1.0);

    if (inMono && !has(out, C)) {
        // Mono with no centre to go to: both front channels; dual mono takes it whole.
        const double gain = toDualMono ? 1.0 : levels.centre;
        add(L, C, gain);
        add(R, C, gain);
        notes.push_back(toDualMono ? "mono into both channels"
                                   : "mono into left and right at " + Decibels(gain));
    }
    const bool inSurrounds = has(in, S) || has(in, Ls) || has(in, Rs) || has(in, Lb) || has(in, Rb);
    if (outMono && (inFronts || inSurrounds)) {
        // To mono: the sum of the stereo down-mix, as a decoder forms it.
        for (Position p : {L, R})
            if (has(in, p))
                add(C, p, 1.0);
        // Left and right would each hold the centre at this level, so their sum holds it twice,
        // 1.414 at -3 dB. LimitPeak brings the row back under 1 later.
        if (has(in, C) && inFronts)
            add(C, C, 2 * levels.centre);
        for (Position p : {Ls, Rs, Lb, Rb, S})
            if (has(in, p))
                add(C, p, levels.surround);
        std::string note = inFronts ? "left and right summed to mono" : "the centre as it is";
        if (has(in, C) && inFronts)
            note += ", centre at " + Decibels(levels.centre) + " in each";
        if (inSurrounds)
            note += ", surrounds at " + Decibels(levels.surround);
        notes.push_back(note);
    } else if (!outMono) {
        if (has(in, C) && !has(out, C) && !inMono) {
            add(L, C, levels.centre);
            add(R, C, levels.centre);
            notes.push_back("centre into left and right at " + Decibels(levels.centre));
        }
        // A back centre is split over two outputs at -3 dB each to keep its power. Going to the
        // fronts it also takes the surround level: 0.707 * 0.707 = 0.5, noted as -6.0 dB.
        if (has(in, S) && !has(out, S)) {
            if (has(out, Ls)) {
                add(Ls, S, kMinus3dB);
                add(Rs, S, kMinus3dB);
                notes.push_back("the surround into both surrounds at -3.0 dB");
            } else {
                add(L, S, levels.surround * kMinus3dB);
                add(R, S, levels.surround * kMinus3dB);
                notes.push_back("the surround into left and right at " + Decibels(levels.surround * kMinus3dB));
            }
        }
        if (has(in, Ls) && !has(out, Ls)) {
            const bool toMonoSurround = has(out, S);
            // Each hand's surrounds go to the front of the same hand. The extra pair of 7.1 is
            // handled in this pass too, so the branch for shared surrounds is needed only when the
            // output has a pair.
            for (auto [surround, extra, front] : {std::array{Ls, Lb, L}, std::array{Rs, Rb, R}})
                for (Position p : {surround, extra})
                    if (has(in, p)) {
                        if (toMonoSurround)
                            add(S, p, kMinus3dB);
                        else
                            add(front, p, levels.surround);
                    }
            notes.push_back(toMonoSurround ? "surrounds into the one surround at -3.0 dB"
                                           : "surrounds into left and right at " + Decibels(levels.surround));
        } else if (has(in, Lb)) {
            // 7.1: the side and back pairs share the surrounds.
            for (Position p : {Ls, Lb})
                m[std::size_t(out[Ls])][std::size_t(in[p])] = kMinus3dB;
            // Assigned rather than added, here and for the left pair: the first step has already
            // put 1.0 on the side channels, and -3 dB must replace it.
            for (Position p : {Rs, Rb})
                m[std::size_t(out[Rs])][std::size_t(in[p])] = kMinus3dB;
            notes.push_back("side and back surrounds together at -3.0 dB");
        }
    }
    if (has(in, Lfe) && !has(out, Lfe))
        notes.push_back("LFE dropped");
    if (!has(in, Lfe) && has(out, Lfe))
        notes.push_back("LFE silent");
    // Counts outputs that got no gain from any input, LFE aside as it has its own note. Stereo to
    // 3/2 leaves C, Ls and Rs empty and is noted as "3 new channels silent".
    int silent = 0;
    for (int p = 0; p < kPositions; ++p)
        if (has(out, Position(p)) && p != Lfe) {
            const auto& row = m[std::size_t(out[p])];
            silent += std::all_of(row.begin(), row.end(), [](double g) { return g == 0; });
        }
    if (silent > 0)
        notes.push_back(std::to_string(silent) + (silent == 1 ? " new channel" : " new channels") + " silent");

    // Has to come after the last gain is written, since it needs complete rows.
    const double gain = LimitPeak(m);
    if (gain < 1.0)
        notes.push_back("all at " + Decibels(gain) + " so that nothing overloads");
    for (const std::string& note : notes)
        remix.description += (remix.description.empty() ? "" : ", ") + note;
    return remix;
}
