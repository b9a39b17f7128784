#include "framepack.h"

#include "bitwriter.h"
#include "crc.h"
#include "quantize.h"

#include <algorithm>
#include <array>
#include <span>

namespace a52 {

namespace {

constexpr int kSyncWord = 0x0B77;
// Bits written after the audio blocks: auxdatae, crcrsv and crc2.
constexpr int kTrailerBits = 1 + 1 + 16;

// Gives the end, exclusive, of a channel's own bins. The LFE is tested first because its index
// equals FullChannels() and has no entry of its own in the coupling flags. A coupled channel stops
// where the coupling channel starts, so its chbwcod is ignored.
int EndBin(const Bsi& bsi, const AudioBlock& a, int ch)
{
    if (ch == bsi.FullChannels())
        return kLfeBins;
    if (a.cplinu && a.chincpl[std::size_t(ch)])
        return CouplingStartBin(a.cplbegf);
    return EndBinForBandwidth(a.channels[std::size_t(ch)].chbwcod);
}

// The mix levels and dsurmod are present only for some values of acmod, so a decoder works out
// from acmod which fields follow; a changed condition here would shift all later bits.
template <typename Writer>
void WriteBsi(Writer& w, const Bsi& b)
{
    w.Put(5, std::uint32_t(b.Bsid()));
    w.Put(3, std::uint32_t(b.bsmod));
    w.Put(3, std::uint32_t(b.acmod));
    if (HasCentreMix(b.acmod))
        w.Put(2, std::uint32_t(b.cmixlev));
    if (HasSurroundMix(b.acmod))
        w.Put(2, std::uint32_t(b.surmixlev));
    if (b.acmod == 2)
        w.Put(2, std::uint32_t(b.dsurmod));
    w.Flag(b.lfeon);
    // Written once for an ordinary stream and twice for acmod 0, where two independent programmes
    // each carry their own dialnorm and compr.
    auto programme = [&](int dialnorm, const std::optional<int>& compr) {
        w.Put(5, std::uint32_t(dialnorm));
        w.Flag(compr.has_value());
        if (compr)
            w.Put(8, std::uint32_t(*compr));
        w.Flag(false);                              // langcode
        w.Flag(false);                              // audprodie
    };
    programme(b.dialnorm, b.compr);
    if (b.acmod == 0)
        programme(b.dialnorm2, b.compr2);
    w.Flag(b.copyright);
    w.Flag(b.original);
    // Both branches start from two presence flags in the same place: bsid 6 puts xbsi1 and xbsi2
    // where the other syntax has the two time codes. Each xbsi payload is 14 bits long.
    if (b.Bsid() == 6) {
        w.Flag(b.xbsi1.has_value());
        if (b.xbsi1) {
            w.Put(2, std::uint32_t(b.xbsi1->dmixmod));
            w.Put(3, std::uint32_t(b.xbsi1->ltrtcmixlev));
            w.Put(3, std::uint32_t(b.xbsi1->ltrtsurmixlev));
            w.Put(3, std::uint32_t(b.xbsi1->lorocmixlev));
            w.Put(3, std::uint32_t(b.xbsi1->lorosurmixlev));
        }
        w.Flag(b.xbsi2.has_value());
        if (b.xbsi2) {
            w.Put(2, std::uint32_t(b.xbsi2->dsurexmod));
            w.Put(2, std::uint32_t(b.xbsi2->dheadphonmod));
            w.Put(1, std::uint32_t(b.xbsi2->adconvtyp));
            w.Put(8, 0);                            // xbsi2: reserved
            w.Flag(false);                          // encinfo
        }
    } else {
        w.Flag(false);                              // timecod1e
        w.Flag(false);                              // timecod2e
    }
    w.Flag(false);                                  // addbsie
}

// The count is sent less one in 3 bits, so it must be 1 to 8; an empty set has no encoding.
// WriteAudioBlock calls this only for DeltaMode::New.
template <typename Writer>
void WriteDeltaSegments(Writer& w, const DeltaSegments& d)
{
    w.Put(3, std::uint32_t(d.count - 1));
    for (int s = 0; s < d.count; ++s) {
        w.Put(5, d.offset[std::size_t(s)]);
        w.Put(4, d.length[std::size_t(s)]);
        w.Put(3, d.code[std::size_t(s)]);
    }
}

// Sends the exponent of bin 0 as it is, then differences in groups of three. Each difference must
// lie in -2..2, which makes it a base-5 digit 0..4: +1, 0, -2 become 3, 2, 0 and the word 3*25 +
// 2*5 + 0 = 85. The largest word is 124, so 7 bits suffice. A larger jump would spill into the
// neighbouring digit. The strategy must be 1..3, as 0 would give a negative shift.
template <typename Writer>
void WriteExponents(Writer& w, const ChannelBlock& c, int endBin, bool isLfe)
{
    const int step = 1 << (c.expstr - 1);           // bins per exponent: 1, 2, 4
    const int groups = ExponentGroups(endBin, c.expstr, isLfe);
    w.Put(4, c.exps[0]);
    int previous = c.exps[0];
    for (int g = 0; g < groups; ++g) {
        int word = 0;
        for (int j = 0; j < 3; ++j) {
            const int bin = 1 + (3 * g + j) * step;
            // Past the last coded bin the decoder still expands the group: hold steady.
            const int exp = bin < endBin ? c.exps[std::size_t(bin)] : previous;
            word = word * 5 + (exp - previous + 2);
            previous = exp;
        }
        w.Put(7, std::uint32_t(word));
    }
}

// The coupling channel's exponents start at cplstrtmant against an even
// reference (cplabsexp halved), every group covering three steps.
template <typename Writer>
void WriteCouplingExponents(Writer& w, const ChannelBlock& c, int start, int end)
{
    // The range must be a whole number of groups, since the division drops any remainder and no
    // padding is done as in WriteExponents.
    const int step = 1 << (c.expstr - 1);
    const int groups = (end - start) / (3 * step);
    // The reference is not itself a bin's exponent: the first difference codes the bin at `start`.
    // With an exponent of 9 the reference is 8, sent as 4, and the first difference is +1.
    const int reference = c.exps[std::size_t(start)] & ~1;
    w.Put(4, std::uint32_t(reference >> 1));
    int previous = reference;
    for (int g = 0; g < groups; ++g) {
        int word = 0;
        for (int j = 0; j < 3; ++j) {
            const int exp = c.exps[std::size_t(start + (3 * g + j) * step)];
            word = word * 5 + (exp - previous + 2);
            previous = exp;
        }
        w.Put(7, std::uint32_t(word));
    }
}

// Mantissas of one block in stream order, bap 1, 2 and 4 codes gathered into
// words that are written where the group's first mantissa stands.
template <typename Writer>
void WriteMantissas(Writer& w, const Bsi& bsi, const AudioBlock& block)
{
    // Stream order: each channel's own bins, the coupling channel after the
    // first coupled channel, LFE last.
    struct Run {
        const ChannelBlock* channel;
        int from, to;
    };
    std::array<Run, kMaxChannels + 1> runs;
    std::size_t count = 0;
    bool cplDone = false;
    for (int ch = 0; ch < bsi.Channels(); ++ch) {
        runs[count++] = {&block.channels[std::size_t(ch)], 0, EndBin(bsi, block, ch)};
        if (block.cplinu && ch < bsi.FullChannels() && block.chincpl[std::size_t(ch)] && !cplDone) {
            cplDone = true;
            runs[count++] = {&block.cpl, CouplingStartBin(block.cplbegf), CouplingEndBin(block.cplendf)};
        }
    }
    const auto order = std::span(runs).first(count);

    // A group's word is written where its first member stands, so each mantissa gets a slot
    // first: its own bits, or for a group's first member the group's word once the group is
    // whole (three bap-1 levels in 5 bits, three bap-2 levels in 7, two bap-4 levels in 7).
    // Which kind a bin is changes from bin to bin: one pass gives every bin its own bits and
    // lists where each grouped kind's bins stand, a second forms each kind's words, so that
    // neither waits on a kind's running state nor branches on the kind.
    constexpr std::size_t kMaxSlots = (kMaxChannels + 1) * kBlockSamples;
    constexpr std::array<std::uint32_t, 4> kRadix = {0, 3, 5, 11};
    constexpr std::array<std::size_t, 4> kMembers = {0, 3, 3, 2};
    constexpr std::array<std::uint8_t, 4> kWordBits = {0, 5, 7, 7};
    std::array<std::uint8_t, kMaxSlots> width;
    std::array<std::uint32_t, kMaxSlots> value;
    // Slot numbers of each grouped kind's bins in stream order (kind k in at[k - 1]), their
    // counts kept apart so that each stays in a register.
    std::array<std::array<std::uint16_t, kMaxSlots>, 3> at;
    std::size_t n = 0, listed1 = 0, listed2 = 0, listed4 = 0;
    for (const Run& run : order) {
        const auto& bap = run.channel->bap;
        const auto& mantissas = run.channel->mantissas;
        for (int bin = run.from; bin < run.to; ++bin, ++n) {
            const int b = bap[std::size_t(bin)];
            width[n] = kMantissaWidth[std::size_t(b)];
            value[n] = std::uint32_t(mantissas[std::size_t(bin)]);
            at[0][listed1] = at[1][listed2] = at[2][listed4] = std::uint16_t(n);
            listed1 += b == 1;
            listed2 += b == 2;
            listed4 += b == 4;
        }
    }
    const std::array<std::size_t, 4> listed = {0, listed1, listed2, listed4};
    for (std::size_t k = 1; k < 4; ++k) {
        const std::size_t members = kMembers[k];
        const auto& slots = at[k - 1];
        for (std::size_t g = 0; g < listed[k]; g += members) {
            // An unfinished last group is completed with zero levels.
            std::uint32_t word = 0;
            for (std::size_t i = g; i < g + members; ++i)
                word = word * kRadix[k] + (i < listed[k] ? value[slots[i]] : 0);
            width[slots[g]] = kWordBits[k];
            value[slots[g]] = word;
        }
    }
    // Fields without bits (bap 0, a group's later members) leave the list: the writer's
    // chain of shifts is the slow part and need not wait on them.
    std::size_t fields = 0;
    for (std::size_t i = 0; i < n; ++i) {
        width[fields] = width[i];
        value[fields] = value[i];
        fields += width[i] != 0;
    }
    w.PutAll(std::span(width).first(fields), std::span(value).first(fields));
}

// Flags and strategies of all channels come before the data they announce, hence the repeated
// loops over the channels. `channels` holds the full channels first and the LFE at index fbw,
// while the coupling channel is kept apart in `cpl`.
template <typename Writer>
void WriteAudioBlock(Writer& w, const Bsi& bsi, const AudioBlock& a, bool withMantissas)
{
    const int fbw = bsi.FullChannels();
    for (int ch = 0; ch < fbw; ++ch)
        w.Flag(a.blksw[std::size_t(ch)]);
    for (int ch = 0; ch < fbw; ++ch)
        w.Flag(a.dithflag[std::size_t(ch)]);
    auto gain = [&](const std::optional<int>& word) {
        w.Flag(word.has_value());
        if (word)
            w.Put(8, std::uint32_t(*word));
    };
    gain(a.dynrng);
    if (bsi.acmod == 0)
        gain(a.dynrng2);
    w.Flag(a.cplstre);
    if (a.cplstre) {
        w.Flag(a.cplinu);
        if (a.cplinu) {
            for (int ch = 0; ch < fbw; ++ch)
                w.Flag(a.chincpl[std::size_t(ch)]);
            if (bsi.acmod == 2)
                w.Flag(false);                      // phsflginu
            w.Put(4, std::uint32_t(a.cplbegf));
            w.Put(4, std::uint32_t(a.cplendf));
            // The coupled subbands run from cplbegf to cplendf + 2, and the first needs no flag
            // because it always opens a band. For cplbegf 4 and cplendf 6 the subbands are 4 to 8,
            // and four flags are sent, for 5 to 8.
            for (int s = a.cplbegf + 1; s < a.cplendf + 3; ++s)
                w.Flag(a.cplbndstrc[std::size_t(s)]);
        }
    }
    // Tests cplinu outside the cplstre branch: a block that repeats the coupling strategy must
    // still have cplinu, chincpl and the range filled in, because the fields below depend on them.
    if (a.cplinu) {
        const int bands = CouplingBands(a);
        for (int ch = 0; ch < fbw; ++ch) {
            if (!a.chincpl[std::size_t(ch)])
                continue;
            w.Flag(a.cplcoe[std::size_t(ch)]);
            if (!a.cplcoe[std::size_t(ch)])
                continue;
            const CouplingCoordCodes& co = a.cplco[std::size_t(ch)];
            w.Put(2, std::uint32_t(co.mstrcplco));
            for (int band = 0; band < bands; ++band) {
                w.Put(4, co.cplcoexp[std::size_t(band)]);
                w.Put(4, co.cplcomant[std::size_t(band)]);
            }
        }
    }
    if (bsi.acmod == 2) {
        w.Flag(a.rematstr);
        // Rematrixing stops where coupling starts: fewer bands when it starts low.
        const int bands = !a.cplinu || a.cplbegf > 2 ? 4 : a.cplbegf > 0 ? 3 : 2;
        if (a.rematstr)
            for (int band = 0; band < bands; ++band)
                w.Flag(a.rematflg[std::size_t(band)]);
    }
    if (a.cplinu)
        w.Put(2, a.cpl.expstr);
    for (int ch = 0; ch < fbw; ++ch)
        w.Put(2, a.channels[std::size_t(ch)].expstr);
    // One bit is enough for the LFE, whose strategy is either reuse (0) or one exponent per bin
    // (1).
    if (bsi.lfeon)
        w.Put(1, a.channels[std::size_t(fbw)].expstr);
    // Bandwidth goes along with new exponents only, and a coupled channel sends none because its
    // end follows from cplbegf.
    for (int ch = 0; ch < fbw; ++ch)
        if (a.channels[std::size_t(ch)].expstr != 0 && !(a.cplinu && a.chincpl[std::size_t(ch)]))
            w.Put(6, a.channels[std::size_t(ch)].chbwcod);
    if (a.cplinu && a.cpl.expstr != 0)
        WriteCouplingExponents(w, a.cpl, CouplingStartBin(a.cplbegf), CouplingEndBin(a.cplendf));
    for (int ch = 0; ch < fbw; ++ch) {
        const ChannelBlock& c = a.channels[std::size_t(ch)];
        if (c.expstr != 0) {
            WriteExponents(w, c, EndBin(bsi, a, ch), false);
            w.Put(2, c.gainrng);
        }
    }
    if (bsi.lfeon && a.channels[std::size_t(fbw)].expstr != 0)
        WriteExponents(w, a.channels[std::size_t(fbw)], kLfeBins, true);
    w.Flag(a.baie);
    if (a.baie) {
        w.Put(2, std::uint32_t(a.bitAlloc.sdcycod));
        w.Put(2, std::uint32_t(a.bitAlloc.fdcycod));
        w.Put(2, std::uint32_t(a.bitAlloc.sgaincod));
        w.Put(2, std::uint32_t(a.bitAlloc.dbpbcod));
        w.Put(3, std::uint32_t(a.bitAlloc.floorcod));
    }
    w.Flag(a.snroffste);
    if (a.snroffste) {
        w.Put(6, std::uint32_t(a.csnroffst));
        if (a.cplinu) {
            w.Put(4, a.cpl.fsnroffst);
            w.Put(3, a.cpl.fgaincod);
        }
        // Counts to Channels(), so the LFE gets its offset and gain here too, unlike in the loops
        // over fbw.
        for (int ch = 0; ch < bsi.Channels(); ++ch) {
            w.Put(4, a.channels[std::size_t(ch)].fsnroffst);
            w.Put(3, a.channels[std::size_t(ch)].fgaincod);
        }
    }
    if (a.cplinu) {
        w.Flag(a.cplleake);
        if (a.cplleake) {
            w.Put(3, std::uint32_t(a.cplfleak));
            w.Put(3, std::uint32_t(a.cplsleak));
        }
    }
    w.Flag(a.deltbaie);
    if (a.deltbaie) {
        if (a.cplinu)
            w.Put(2, std::uint32_t(a.cpl.deltbae));
        // All modes are sent before any segments, and the LFE has neither.
        for (int ch = 0; ch < fbw; ++ch)
            w.Put(2, std::uint32_t(a.channels[std::size_t(ch)].deltbae));
        if (a.cplinu && a.cpl.deltbae == DeltaMode::New)
            WriteDeltaSegments(w, a.cpl.delta);
        for (int ch = 0; ch < fbw; ++ch)
            if (a.channels[std::size_t(ch)].deltbae == DeltaMode::New)
                WriteDeltaSegments(w, a.channels[std::size_t(ch)].delta);
    }
    w.Flag(false);                                  // skiple
    if (withMantissas)
        WriteMantissas(w, bsi, a);
}

// Any field added here or below is counted by SideInfoBits as well, which keeps the mantissa
// budget in step with PackFrame.
template <typename Writer>
void WriteFrameBody(Writer& w, const Frame& f, bool withMantissas)
{
    w.Put(16, kSyncWord);
    w.Put(16, 0);                                   // crc1, set once the frame is whole
    w.Put(2, std::uint32_t(f.bsi.fscod));
    w.Put(6, std::uint32_t(f.bsi.frmsizecod));
    WriteBsi(w, f.bsi);
    for (const AudioBlock& block : f.blocks)
        WriteAudioBlock(w, f.bsi, block, withMantissas);
}

} // namespace

// A frame is 1536 samples, 32 ms at 48 kHz, hence 4 bytes per kbit/s, and 48 ms at 32 kHz, hence
// 6. Neighbouring even and odd codes share a bit rate. At 44.1 kHz the size is rounded down to
// 16-bit words: 192 kbit/s gives 417 words or 834 bytes, and 836 for the odd code. frmsizecod must
// be 0 to 37, the extent of the rate table.
int FrameBytes(int fscod, int frmsizecod)
{
    const int kbps = kBitRatesKbps[std::size_t(frmsizecod / 2)];
    switch (fscod) {
    case 0: return 4 * kbps;
    case 2: return 6 * kbps;
    default: return 2 * (kbps * 320 / 147 + (frmsizecod & 1));
    }
}

// Groups cover the bins after bin 0, rounded up for strategies 2 and 3. With endBin 76, strategy 1
// needs 75/3 = 25 groups, strategy 2 (75 + 3)/6 = 13, and strategy 3 (75 + 9)/12 = 7, whose last
// exponents stand at bins 77 and 81, past the end. Strategy 0 sends none.
int ExponentGroups(int endBin, int expstr, bool isLfe)
{
    if (isLfe)
        return 2;
    switch (expstr) {
    case 1: return (endBin - 1) / 3;
    case 2: return (endBin - 1 + 3) / 6;
    case 3: return (endBin - 1 + 9) / 12;
    default: return 0;
    }
}

int SideInfoBits(const Frame& frame)
{
    BitCounter counter;
    WriteFrameBody(counter, frame, false);
    return int(counter.Bits()) + kTrailerBits;
}

bool PackFrame(const Frame& frame, std::span<std::uint8_t> out)
{
    const int bytes = FrameBytes(frame.bsi.fscod, frame.bsi.frmsizecod);
    if (out.size() < std::size_t(bytes))
        return false;
    out = out.first(std::size_t(bytes));
    BitWriter w(out);
    WriteFrameBody(w, frame, true);
    const std::size_t used = w.Bits();
    // Must come before the gap is computed, as the unsigned subtraction would wrap for an overfull
    // frame. On this return the contents of `out` are not a usable frame.
    if (used + kTrailerBits > std::size_t(bytes) * 8)
        return false;
    // Auxiliary bits fill the gap; then auxdatae = 0, crcrsv = 0 and crc2.
    const std::size_t gap = std::size_t(bytes) * 8 - kTrailerBits - used;
    // Written in pieces of at most 32 bits: a gap of 70 goes out as 32, 32 and 6.
    for (std::size_t left = gap; left > 0;) {
        const int n = int(std::min<std::size_t>(left, 32));
        w.Put(n, 0);
        left -= std::size_t(n);
    }
    // Ends exactly on the frame's last bit, with zeros holding the place of crc2.
    w.Put(kTrailerBits, 0);
    w.Flush();
    // Needs the flushed bytes, since both CRCs are computed over the frame's contents and then
    // stored into it.
    WriteFrameCrcs(out);
    return true;
}

} // namespace a52
