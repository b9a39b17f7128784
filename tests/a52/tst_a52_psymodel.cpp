// The psychoacoustic model and the allocation that reads it: masking spreads
// from a strong band to its neighbours, tones mask less than noise, delta bit
// allocation moves the decoder's curve toward the thresholds within what the
// syntax and decoders accept, channels get fine offsets of their own, and by
// default the curve is raised over the lowest bands once per frame; the band
// follows what is heard of the treble.
#include "audibleband.h"
#include "bitalloc.h"
#include "bitalloc_tables.h"
#include "framepack.h"
#include "exponents.h"
#include "frameencoder.h"
#include "maskfit.h"
#include "psymodel.h"
#include "transform.h"
#include "a52decode.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace a52;

namespace {

// One channel's frame of coefficients from samples the caller fills.
BlockCoefs Transformed(const std::vector<float>& samples)
{
    Transform transform;
    BlockCoefs coefs{};
    for (int b = 0; b < kAudioBlocks; ++b)
        transform.Long(std::span<const float, kWindowSamples>(samples.data() + b * kBlockSamples, kWindowSamples),
                       coefs[std::size_t(b)]);
    return coefs;
}

std::vector<float> Tone(double hz, double amplitude)
{
    std::vector<float> s(static_cast<std::size_t>(kFrameInputSamples));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = float(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / 48000.0));
    return s;
}

std::vector<float> Noise(double amplitude, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> n(0, float(amplitude));
    std::vector<float> s(static_cast<std::size_t>(kFrameInputSamples));
    for (float& v : s)
        v = n(random);
    return s;
}

std::vector<float> Sum(std::vector<float> a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
    return a;
}

std::array<BandLevels, kAudioBlocks> Heard(const std::vector<float>& samples)
{
    std::array<BandLevels, kAudioBlocks> levels;
    PsyModel(0).Analyse(Transformed(samples), levels);
    return levels;
}

int BandOf(double hz) { return tables::kBinToBand[std::size_t(hz / (48000.0 / 512.0))]; }

// The decoder's masking curve of one block.
ChannelMask MaskOf(const BlockCoefs& coefs, int block, int end)
{
    std::array<std::uint8_t, kBlockSamples> exps{};
    ExtractExponents(std::span<const float>(coefs[std::size_t(block)]).first(std::size_t(end)),
                     std::span(exps).first(std::size_t(end)));
    ApplyExpStrategy(std::span(exps).first(std::size_t(end)), ExpStrategy::D15);
    ChannelMask mask{};
    ComputeMask(BitAllocParams{0}, exps, 0, end, 4, false, 0, 0, mask);
    return mask;
}

// Stereo frames whose allocation the model steers.
FrameSetup SteeredStereo(int rateIndex)
{
    FrameSetup setup;
    setup.bsi.acmod = 2;
    setup.rateIndex = rateIndex;
    setup.shapeMasks = true;
    return setup;
}

} // namespace

class TestPsyModel : public QObject {
    Q_OBJECT

private slots:
    // A loud tone raises the threshold of the quiet noise bands around it, more
    // above its frequency than below.
    void aStrongBandMasksItsNeighbours()
    {
        const auto noise = Noise(0.001, 1);
        const auto alone = Heard(noise);
        const auto masked = Heard(Sum(noise, Tone(2000, 0.5)));
        const int band = BandOf(2000);
        const int below = band - 3, above = band + 3;
        const int liftBelow = masked[3].threshold[std::size_t(below)] - alone[3].threshold[std::size_t(below)];
        const int liftAbove = masked[3].threshold[std::size_t(above)] - alone[3].threshold[std::size_t(above)];
        QVERIFY2(liftAbove > 256, qPrintable(QString("lift above %1").arg(liftAbove)));   // over 12 dB
        QVERIFY2(liftAbove > liftBelow, qPrintable(QString("above %1, below %2").arg(liftAbove).arg(liftBelow)));
        // Far from the tone the noise masks itself alone.
        QVERIFY(std::abs(masked[3].threshold[45] - alone[3].threshold[45]) < 64);
    }

    // At the same energy a tone leaves less room for noise than noise does.
    void tonesMaskLessThanNoise()
    {
        const auto tone = Heard(Tone(3000, 0.1));
        const auto noise = Heard(Noise(0.1, 2));
        const int band = BandOf(3000);
        const int toneRoom = tone[3].energy[std::size_t(band)] - tone[3].threshold[std::size_t(band)];
        const int noiseRoom = noise[3].energy[std::size_t(band)] - noise[3].threshold[std::size_t(band)];
        QVERIFY2(toneRoom > noiseRoom + 128, qPrintable(QString("tone %1, noise %2").arg(toneRoom).arg(noiseRoom)));
    }

    // Silence leaves the threshold in quiet, which is lowest around 3-4 kHz.
    void silenceLeavesTheThresholdInQuiet()
    {
        const auto quiet = Heard(std::vector<float>(std::size_t(kFrameInputSamples), 0.0f));
        const auto& t = quiet[0].threshold;
        QVERIFY(t[std::size_t(BandOf(3500))] < t[std::size_t(BandOf(200))]);
        QVERIFY(t[std::size_t(BandOf(3500))] < t[std::size_t(BandOf(15000))]);
        QCOMPARE(quiet[5].threshold, t);
    }

    // Bands where the decoder's curve strays a step or more from the thresholds get
    // segments that move it back; the rest of the curve stays. The segments keep
    // within what decoders accept: at most seven, none reaching the last band.
    void deltaSegmentsMoveTheCurveTowardTheThresholds()
    {
        const int end = 229;
        const auto coefs = Transformed(Sum(Noise(0.05, 3), Tone(1000, 0.3)));
        ChannelMask mask = MaskOf(coefs, 3, end);
        BandLevels heard{};
        heard.energy.fill(8000);   // every band gets bits
        for (int b = 0; b < kAllocBands; ++b)
            heard.threshold[std::size_t(b)] = std::int16_t(mask.mask[std::size_t(b)] - 200);
        // The model hears bands 30-33 as far more sensitive, 40-41 as far less.
        for (int b = 30; b <= 33; ++b)
            heard.threshold[std::size_t(b)] = std::int16_t(mask.mask[std::size_t(b)] - 200 - 256);
        for (int b = 40; b <= 41; ++b)
            heard.threshold[std::size_t(b)] = std::int16_t(mask.mask[std::size_t(b)] - 200 + 128);
        const DeltaSegments delta = ChooseDeltaSegments(mask, heard, end);
        const ChannelMask before = mask;
        ApplyDeltaSegments(delta, 0, end, mask);
        for (int b = 0; b < 48; ++b) {
            const int moved = mask.mask[std::size_t(b)] - before.mask[std::size_t(b)];
            const int expected = b >= 30 && b <= 33 ? -256 : b >= 40 && b <= 41 ? 128 : 0;
            QVERIFY2(moved == expected, qPrintable(QString("band %1 moved %2").arg(b).arg(moved)));
        }
        for (int bin = 0; bin < end; ++bin)
            QCOMPARE(mask.binMask[std::size_t(bin)], mask.mask[tables::kBinToBand[std::size_t(bin)]]);
        QVERIFY(delta.count >= 2 && delta.count <= 7);

        // Strays everywhere: still at most seven segments, inside bands 0..48.
        for (int b = 0; b < kAllocBands; ++b)
            heard.threshold[std::size_t(b)] = std::int16_t(mask.mask[std::size_t(b)] + (b % 2 ? 300 : -300));
        const DeltaSegments many = ChooseDeltaSegments(mask, heard, 253);
        QVERIFY(many.count > 0 && many.count <= 7);
        int band = 0;
        for (int s = 0; s < many.count; ++s) {
            QVERIFY(many.offset[std::size_t(s)] <= 31 && many.length[std::size_t(s)] <= 15);
            band += many.offset[std::size_t(s)] + many.length[std::size_t(s)];
        }
        QVERIFY(band <= 49);
    }

    // A channel whose curve lies further above its thresholds gets more fine offset.
    void fineOffsetsFollowTheExcessOverTheThresholds()
    {
        const auto coefs = Transformed(Noise(0.05, 4));
        const ChannelMask mask = MaskOf(coefs, 0, 229);
        BandLevels near{}, far{};
        near.energy.fill(8000);
        far.energy.fill(8000);
        for (int b = 0; b < kAllocBands; ++b) {
            near.threshold[std::size_t(b)] = std::int16_t(mask.mask[std::size_t(b)] - 10);
            far.threshold[std::size_t(b)] = std::int16_t(mask.mask[std::size_t(b)] - 58);
        }
        std::array<MaskExcess, 3> excess;
        excess[0].Add(mask, near, 0, 229);
        excess[1].Add(mask, far, 0, 229);
        std::array<int, 3> spread{};
        SpreadFineOffsets(excess, spread);
        QCOMPARE(spread[1] - spread[0], 6);    // 48 units, taken at half: six fine steps
        QCOMPARE(spread[2], 0);                // nothing measured: the middle
    }

    // The decoder's curve starves quiet bands (its knee) and spares loud noise: in
    // the encoded frame a quiet but audible channel gets a higher fine offset than
    // a loud one.
    void aQuietChannelGetsAHigherFineOffsetThanALoudOne()
    {
        FrameSetup setup = SteeredStereo(12);   // 256 kbit/s
        setup.rematrixing = false;
        FrameEncoder encoder(setup);
        const auto loud = Sum(Noise(0.1, 5), Tone(700, 0.3));
        const auto quiet = Sum(Noise(0.0003, 6), Tone(700, 0.001));
        const std::array<const float*, 2> input = {loud.data(), quiet.data()};
        QVERIFY(!encoder.Encode(input, 0).empty());
        const Frame& frame = encoder.LastFrame();
        QVERIFY2(frame.blocks[0].channels[1].fsnroffst > frame.blocks[0].channels[0].fsnroffst,
                 qPrintable(QString("quiet %1, loud %2").arg(frame.blocks[0].channels[1].fsnroffst)
                                .arg(frame.blocks[0].channels[0].fsnroffst)));
    }

    // One frame-wide step of the SNR index raises every channel at once; the bits short of
    // the next step raise single channels a fine step each. Channels then lie within a step
    // of each other, and the frame leaves few of its bits unused: under three quarters of a
    // percent (without it these frames leave 1.07 and 0.57 %), and under 1.25 % at 3/2 320
    // kbit/s, where every channel holds material of its own and so is coded apart, the
    // centre too, and each fine step is dear (1.43 % without).
    void leftoverBitsRaiseSingleChannels_data()
    {
        QTest::addColumn<int>("acmod");
        QTest::addColumn<bool>("lfe");
        QTest::addColumn<int>("rateIndex");
        QTest::addColumn<double>("mostUnused");   // of the frame's bits
        QTest::newRow("stereo at 192 kbit/s") << 2 << false << 10 << 0.0075;
        QTest::newRow("3/2 with LFE at 320 kbit/s") << 7 << true << 13 << 0.0125;
        QTest::newRow("3/2 with LFE at 448 kbit/s") << 7 << true << 15 << 0.0075;
    }
    void leftoverBitsRaiseSingleChannels()
    {
        QFETCH(int, acmod);
        QFETCH(bool, lfe);
        QFETCH(int, rateIndex);
        QFETCH(double, mostUnused);
        constexpr int kFrames = 8;
        int raised = 0;
        double unused = 0, frameBits = 0;
        for (int f = 0; f < kFrames; ++f) {
            FrameSetup setup;
            setup.bsi.acmod = acmod;
            setup.bsi.lfeon = lfe;
            setup.rateIndex = rateIndex;
            const int channels = setup.bsi.Channels();
            std::vector<std::vector<float>> samples;
            std::vector<const float*> input;
            for (int c = 0; c < channels; ++c)
                samples.push_back(Sum(Noise(0.05, unsigned(100 * f + c)), Tone(300.0 * (c + 1), 0.1)));
            for (const auto& s : samples)
                input.push_back(s.data());
            FrameEncoder encoder(setup);   // fresh, so no bap is left from a frame before
            QVERIFY(!encoder.Encode(input, 0).empty());
            const Frame& frame = encoder.LastFrame();
            const AudioBlock& first = frame.blocks[0];
            std::vector<int> indices;
            for (int c = 0; c < channels; ++c)
                if (c != 1 || acmod != 7)   // the centre sits higher (centreIsNeverNoisierThanTheFronts)
                    indices.push_back(first.csnroffst * 16 + first.channels[std::size_t(c)].fsnroffst);
            if (first.cplinu)
                indices.push_back(first.csnroffst * 16 + first.cpl.fsnroffst);
            const auto [lowest, highest] = std::minmax_element(indices.begin(), indices.end());
            QVERIFY2(*highest - *lowest <= 1, qPrintable(QString("indices %1 to %2").arg(*lowest).arg(*highest)));
            raised += *highest > *lowest;
            int mantissas = 0;
            for (const AudioBlock& block : frame.blocks) {
                MantissaCounts counts;
                for (int c = 0; c < channels; ++c)
                    counts.Add(block.channels[std::size_t(c)].bap);
                if (block.cplinu)
                    counts.Add(block.cpl.bap);
                mantissas += MantissaBits(counts);
            }
            const int bits = 8 * FrameBytes(frame.bsi.fscod, frame.bsi.frmsizecod);
            const int left = bits - SideInfoBits(frame) - mantissas;
            QVERIFY(left >= 0);
            unused += left;
            frameBits += bits;
        }
        QVERIFY2(raised > 0, "no frame raised a single channel");
        QVERIFY2(unused < mostUnused * frameBits, qPrintable(QString("%1 % of the bits unused").arg(100 * unused / frameBits)));
    }

    // The centre of a film carries its dialogue, quieter than the music around it: its
    // SNR offsets never fall below the other channels', and lie above them where the
    // shared coarse offset leaves room.
    void centreIsNeverNoisierThanTheFronts_data()
    {
        QTest::addColumn<int>("acmod");
        QTest::addColumn<bool>("lfe");
        QTest::addColumn<int>("rateIndex");
        QTest::newRow("3/0 at 192 kbit/s") << 3 << false << 10;
        QTest::newRow("3/1 at 256 kbit/s") << 5 << false << 12;
        QTest::newRow("3/2 with LFE at 384 kbit/s") << 7 << true << 14;
    }
    void centreIsNeverNoisierThanTheFronts()
    {
        QFETCH(int, acmod);
        QFETCH(bool, lfe);
        QFETCH(int, rateIndex);
        constexpr int kFrames = 8;
        int above = 0;
        for (int f = 0; f < kFrames; ++f) {
            FrameSetup setup;
            setup.bsi.acmod = acmod;
            setup.bsi.lfeon = lfe;
            setup.rateIndex = rateIndex;
            const int channels = setup.bsi.Channels();
            std::vector<std::vector<float>> samples;
            for (int c = 0; c < channels; ++c) {
                if (c == 1) {   // a voice 20 dB under the music: a 130 Hz buzz and its harmonics
                    std::vector<float> voice = Noise(0.0005, unsigned(100 * f + c));
                    for (int h = 1; h <= 24; ++h)
                        voice = Sum(voice, Tone(130.0 * h + 3.0 * f, 0.02 / h));
                    samples.push_back(voice);
                } else {
                    samples.push_back(Sum(Noise(0.08, unsigned(100 * f + c)), Tone(200.0 * (c + 1), 0.2)));
                }
            }
            std::vector<const float*> input;
            for (const auto& s : samples)
                input.push_back(s.data());
            FrameEncoder encoder(setup);
            QVERIFY(!encoder.Encode(input, 0).empty());
            const Frame& frame = encoder.LastFrame();
            for (int b = 0; b < kAudioBlocks; ++b) {
                const AudioBlock& block = frame.blocks[std::size_t(b)];
                if (!block.snroffste)
                    continue;
                const int centre = block.channels[1].fsnroffst;
                int others = 0;
                for (int c = 0; c < setup.bsi.FullChannels(); ++c)
                    if (c != 1) {
                        QVERIFY2(centre >= block.channels[std::size_t(c)].fsnroffst,
                                 qPrintable(QString("frame %1: centre %2, channel %3 %4").arg(f).arg(centre).arg(c)
                                                .arg(block.channels[std::size_t(c)].fsnroffst)));
                        others = std::max(others, int(block.channels[std::size_t(c)].fsnroffst));
                    }
                above += centre > others;
            }
        }
        QVERIFY2(above > 0, "the centre never sat above the others");
    }

    // The frame's SNR index is the highest whose mantissas fit: asked for any of the
    // next eight as a quality target, the encoder needs a larger frame. The mantissa
    // count does not always grow with the index (grouping), so a search that takes the
    // first crossing it meets can stop short: a bisection did on each of these frames.
    void searchEndsOnTheHighestIndexThatFits_data()
    {
        QTest::addColumn<int>("rateIndex");
        QTest::addColumn<unsigned>("seed");
        QTest::newRow("128 kbit/s") << 8 << 55u;
        QTest::newRow("160 kbit/s") << 9 << 1u;
        QTest::newRow("192 kbit/s") << 10 << 46u;
    }
    void searchEndsOnTheHighestIndexThatFits()
    {
        QFETCH(int, rateIndex);
        QFETCH(unsigned, seed);
        // Twelve decaying partials, panned at random.
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<float> left(static_cast<std::size_t>(kFrameInputSamples), 0.0f), right(left);
        for (int p = 0; p < 12; ++p) {
            const double hz = 100 + 8000 * unit(random) * unit(random), amplitude = 0.2 * unit(random) * unit(random);
            const double decay = 20 * unit(random), pan = unit(random);
            for (int i = 0; i < kFrameInputSamples; ++i) {
                const double v = amplitude * std::exp(-decay * i / 48000.0) * std::sin(2 * std::numbers::pi * hz * i / 48000.0);
                left[std::size_t(i)] += float(v * pan);
                right[std::size_t(i)] += float(v * (1 - pan));
            }
        }
        const std::array<const float*, 2> input = {left.data(), right.data()};
        FrameSetup setup;
        setup.bsi.acmod = 2;
        setup.rateIndex = rateIndex;
        FrameEncoder exact(setup);
        QVERIFY(!exact.Encode(input, 0).empty());
        const int reached = exact.LastSnrIndex();
        QVERIFY(reached > 0 && reached + 8 <= 63 * 16 + 15);
        for (int above = 1; above <= 8; ++above) {
            FrameEncoder wanting(setup);
            FrameControls target;
            target.qualityTarget = reached + above;
            wanting.SetControls(target);
            QVERIFY(!wanting.Encode(input, 0).empty());
            QVERIFY2(wanting.LastFrame().bsi.frmsizecod > exact.LastFrame().bsi.frmsizecod,
                     qPrintable(QString("index %1 fits the frame that stopped at %2").arg(reached + above).arg(reached)));
        }
    }

    void bandWidensOnlyForAFewClearPartials_data()
    {
        QTest::addColumn<std::vector<float>>("samples");
        QTest::addColumn<bool>("widens");
        const auto low = Tone(1000, 0.5);
        QTest::newRow("a clear partial above the band") << Sum(low, Tone(15900, 0.01)) << true;
        QTest::newRow("a faint one (heard, under 20 dB over)") << Sum(low, Tone(15900, 0.0004)) << false;
        QTest::newRow("dense noise above the band") << Sum(low, Noise(0.1, 5)) << false;
        QTest::newRow("nothing above the band") << low << false;
    }

    // Automatic bandwidth takes a partial just above the rate's band, up to it and not
    // much further, and leaves dense or faint treble out.
    void bandWidensOnlyForAFewClearPartials()
    {
        QFETCH(std::vector<float>, samples);
        QFETCH(bool, widens);
        constexpr int nominal = 30, highest = 54;   // bins up to 163 (15.3 kHz), at most 235
        constexpr int partialBin = 170;             // 15.9 kHz
        const BlockCoefs coefs = Transformed(samples);
        const std::array<const BlockCoefs*, 2> channels = {&coefs, &coefs};
        const int code = AudibleBandwidth(0).Widen(channels, nominal, highest);
        if (!widens) {
            QCOMPARE(code, nominal);
            return;
        }
        QVERIFY2(EndBinForBandwidth(code) > partialBin && EndBinForBandwidth(code) <= partialBin + 6,
                 qPrintable(QString("code %1 ends at bin %2").arg(code).arg(EndBinForBandwidth(code))));
    }

    void surroundEndsWhereItsOwnTrebleEnds_data()
    {
        QTest::addColumn<int>("rateIndex");
        QTest::addColumn<bool>("surroundTreble");   // noise in the surrounds, or partials below 4 kHz only
        QTest::addColumn<bool>("narrower");
        QTest::newRow("448 kbit/s, surrounds without treble") << 15 << false << true;
        QTest::newRow("448 kbit/s, surrounds with treble") << 15 << true << false;
        QTest::newRow("320 kbit/s, surrounds without treble") << 13 << false << true;
        QTest::newRow("640 kbit/s (bits to spare), surrounds without treble") << 18 << false << false;
    }

    // 3/2 with noise in the fronts: a surround coded on its own ends below the frame's band
    // where it holds no heard treble of its own, and keeps it where it does or where the rate
    // has bits to spare; the stream decodes cleanly either way.
    void surroundEndsWhereItsOwnTrebleEnds()
    {
        QFETCH(int, rateIndex);
        QFETCH(bool, surroundTreble);
        QFETCH(bool, narrower);
        FrameSetup setup;
        setup.bsi.acmod = 7;
        setup.bsi.lfeon = true;
        setup.rateIndex = rateIndex;
        setup.audibleBandwidth = true;
        std::vector<std::vector<float>> samples;
        for (int c = 0; c < 6; ++c)
            samples.push_back(c < 3 || surroundTreble ? Noise(0.1, unsigned(c + 1))
                                                      : Sum(Tone(400.0 + 100 * c, 0.2), Tone(3000.0 + 200 * c, 0.05)));
        std::vector<const float*> input;
        for (const auto& s : samples)
            input.push_back(s.data());
        FrameEncoder encoder(setup);
        const auto bytes = encoder.Encode(input, 0);
        QVERIFY(!bytes.empty());
        const std::vector<std::uint8_t> stream(bytes.begin(), bytes.end());
        const Frame& frame = encoder.LastFrame();
        const AudioBlock& first = frame.blocks[0];
        const int front = first.channels[0].chbwcod;
        for (int c : {3, 4}) {
            QVERIFY(!first.cplinu || !first.chincpl[std::size_t(c)]);
            const int own = first.channels[std::size_t(c)].chbwcod;
            QVERIFY2(narrower ? own < front : own == front, qPrintable(QString("surround %1 against %2").arg(own).arg(front)));
        }
        QCOMPARE(QString::fromStdString(DecodeReference(stream).complaints), QString());
    }

    void curveIsCorrectedOncePerFrame_data()
    {
        QTest::addColumn<int>("acmod");
        QTest::addColumn<bool>("lfe");
        QTest::addColumn<int>("rateIndex");
        QTest::addColumn<int>("fscod");
        QTest::addColumn<int>("trebleFirst");   // the bands lowered a step; none when trebleFirst is 0
        QTest::addColumn<int>("trebleLast");
        QTest::addColumn<double>("trebleLevel");   // of a 9-11 kHz partial in every full-bandwidth channel
        QTest::addColumn<double>("midLevel");      // of a 1.5-2.3 kHz partial, likewise
        QTest::addColumn<int>("relieved");         // the single-bin bands raised
        QTest::addColumn<int>("centreRelieved");      // in the centre of 3/2
        QTest::addColumn<int>("surroundsRelieved");   // in the surrounds of 3/2
        QTest::newRow("5.1 at 224 kbit/s: the lowest bands, fewer in the centre") << 7 << true << 11 << 0 << 0 << 0 << 0.0 << 0.05 << 28 << 10 << 28;
        QTest::newRow("5.1 at 320 kbit/s: the lowest bands, fewer in the centre")
            << 7 << true << 13 << 0 << 0 << 0 << 0.0 << 0.05 << 28 << 10 << 0;
        QTest::newRow("5.1 at 384 kbit/s: the lowest bands, fewer in the centre, the treble")
            << 7 << true << 14 << 0 << 41 << 45 << 0.0 << 0.05 << 28 << 10 << 0;
        QTest::newRow("5.1 at 448 kbit/s: the centre's lowest bands, the treble")
            << 7 << true << 15 << 0 << 41 << 45 << 0.0 << 0.05 << 0 << 10 << 0;
        QTest::newRow("5.1 at 448 kbit/s, 32 kHz: the centre's lowest bands, the treble")
            << 7 << true << 15 << 2 << 44 << 49 << 0.0 << 0.05 << 0 << 10 << 0;
        QTest::newRow("5.1 at 448 kbit/s, loud treble: the centre's lowest bands")
            << 7 << true << 15 << 0 << 0 << 0 << 0.05 << 0.05 << 0 << 10 << 0;
        QTest::newRow("5.1 at 640 kbit/s: the fronts' lowest bands, the treble")
            << 7 << true << 18 << 0 << 41 << 45 << 0.0 << 0.05 << 28 << 28 << 0;
        QTest::newRow("stereo at 192 kbit/s: and the treble") << 2 << false << 10 << 0 << 41 << 45 << 0.0 << 0.05 << 28 << 28 << 28;
        QTest::newRow("stereo at 192 kbit/s, treble 30 dB down: and the treble") << 2 << false << 10 << 0 << 41 << 45 << 0.006 << 0.05 << 28 << 28 << 28;
        QTest::newRow("stereo at 192 kbit/s, treble 12 dB down: the lowest bands only") << 2 << false << 10 << 0 << 0 << 0 << 0.05 << 0.05 << 28 << 28 << 28;
        QTest::newRow("stereo at 192 kbit/s, 44.1 kHz: the same treble in hertz") << 2 << false << 10 << 1 << 41 << 46 << 0.0 << 0.05 << 28 << 28 << 28;
        QTest::newRow("stereo at 192 kbit/s, 32 kHz: the same treble in hertz") << 2 << false << 10 << 2 << 44 << 49 << 0.0 << 0.05 << 28 << 28 << 28;
        QTest::newRow("stereo at 320 kbit/s, bits plentiful: the lowest bands only") << 2 << false << 13 << 0 << 0 << 0 << 0.0 << 0.05 << 28 << 28 << 28;
        QTest::newRow("stereo at 320 kbit/s, a treble partial far louder than the upper half: the lower half")
            << 2 << false << 13 << 0 << 0 << 0 << 0.03 << 0.0 << 14 << 14 << 14;
        QTest::newRow("mono at 96 kbit/s: the lowest bands only") << 1 << false << 6 << 0 << 0 << 0 << 0.0 << 0.05 << 28 << 28 << 28;
    }

    // By default block 0 raises every full-bandwidth channel's curve a step over
    // the single-bin bands (their lower half where the upper holds no more than the
    // bins above it; in 3/2 fewer in the centre at 192-448 kbit/s, none in the surrounds
    // from 256 and none in the other fronts at 448),
    // and where the rate affords it and the treble is quiet
    // lowers it a step over the treble; later blocks keep it, the coupling channel and the LFE untouched; a
    // decoder that rebuilds the allocation from it decodes cleanly.
    void curveIsCorrectedOncePerFrame()
    {
        QFETCH(int, acmod);
        QFETCH(bool, lfe);
        QFETCH(int, rateIndex);
        QFETCH(int, fscod);
        QFETCH(int, trebleFirst);
        QFETCH(int, trebleLast);
        QFETCH(double, trebleLevel);
        QFETCH(double, midLevel);
        QFETCH(int, relieved);
        QFETCH(int, centreRelieved);
        QFETCH(int, surroundsRelieved);
        FrameSetup setup;
        setup.bsi.fscod = fscod;
        setup.bsi.acmod = acmod;
        setup.bsi.lfeon = lfe;
        setup.rateIndex = rateIndex;
        FrameEncoder encoder(setup);
        const int channels = setup.bsi.Channels(), full = setup.bsi.FullChannels();
        constexpr int kFrames = 8;
        const int samples = kBlockSamples + kFrames * kFrameSamples;
        std::vector<std::vector<float>> pcm(static_cast<std::size_t>(channels), std::vector<float>(std::size_t(samples)));
        std::mt19937 random(3);
        std::normal_distribution<float> noise(0, 0.001f);
        for (std::size_t c = 0; c < pcm.size(); ++c) {
            const double hz = int(c) == full ? 60.0 : 150.0 + 70.0 * double(c);   // the LFE (last) low
            for (int i = 0; i < samples; ++i)
                pcm[c][std::size_t(i)] = float(0.2 * std::sin(2 * std::numbers::pi * hz * i / 48000.0) +
                                               (int(c) < full ? trebleLevel * std::sin(2 * std::numbers::pi * (9000.0 + 400.0 * double(c)) * i / 48000.0) +
                                                                    midLevel * std::sin(2 * std::numbers::pi * (1500.0 + 200.0 * double(c)) * i / 48000.0)
                                                              : 0.0)) +
                                         noise(random);
        }
        std::vector<std::uint8_t> stream;
        for (int f = 0; f < kFrames; ++f) {
            std::array<const float*, kMaxChannels> input{};
            for (std::size_t c = 0; c < pcm.size(); ++c)
                input[c] = pcm[c].data() + f * kFrameSamples;
            const auto bytes = encoder.Encode(std::span(input).first(std::size_t(channels)), f);
            QVERIFY(!bytes.empty());
            stream.insert(stream.end(), bytes.begin(), bytes.end());
            const Frame& frame = encoder.LastFrame();
            QVERIFY(frame.blocks[0].deltbaie);
            if (frame.blocks[0].cplinu)
                QCOMPARE(frame.blocks[0].cpl.deltbae, DeltaMode::None);
            for (int c = 0; c < full; ++c) {
                const ChannelBlock& slot = frame.blocks[0].channels[std::size_t(c)];
                const int raised = acmod != 7 ? relieved : c >= 3 ? surroundsRelieved : c == 1 ? centreRelieved : relieved;
                // A segment starts at most 31 bands past the last: a band under that reach
                // steps down on the way to the treble.
                const int bridge = trebleFirst > 0 && trebleFirst - raised > 31 ? trebleFirst - 32 : -1;
                std::array<int, kAllocBands> expected{};
                for (int b = 0; b < kAllocBands; ++b)
                    expected[std::size_t(b)] =
                        b < raised ? 1 : b == bridge || (trebleFirst > 0 && b >= trebleFirst && b <= trebleLast) ? -1 : 0;
                const bool moved = std::any_of(expected.begin(), expected.end(), [](int e) { return e != 0; });
                QCOMPARE(slot.deltbae, moved ? DeltaMode::New : DeltaMode::None);
                if (!moved)
                    continue;
                std::array<int, kAllocBands> steps{};   // as the decoder reads the segments
                int band = 0;
                for (int seg = 0; seg < slot.delta.count; ++seg) {
                    band += slot.delta.offset[std::size_t(seg)];
                    for (int n = 0; n < slot.delta.length[std::size_t(seg)]; ++n)
                        steps[std::size_t(band++)] = DeltaSteps(slot.delta.code[std::size_t(seg)]);
                }
                for (int b = 0; b < kAllocBands; ++b) {
                    QVERIFY2(steps[std::size_t(b)] == expected[std::size_t(b)],
                             qPrintable(QString("band %1 moved %2 steps").arg(b).arg(steps[std::size_t(b)])));
                }
            }
            for (int b = 1; b < kAudioBlocks; ++b)
                QVERIFY(!frame.blocks[std::size_t(b)].deltbaie);
        }
        const ReferenceDecode decoded = DecodeReference(stream);
        QVERIFY2(decoded.complaints.empty(), decoded.complaints.c_str());
        // Each input comes back in one decoded channel (the decoder's order differs): 12 dB,
        // where another channel's input reads 0 dB or less and 3/2 at 224 kbit/s over the
        // full band leaves one of them 19.9.
        int followed = 0;
        const std::size_t n = std::size_t(kFrames - 1) * std::size_t(kFrameSamples);
        for (std::size_t c = 0; c < pcm.size(); ++c)
            for (std::size_t d = 0; d < decoded.channels.size(); ++d)
                followed += SnrDb(std::span(pcm[c]).subspan(std::size_t(kBlockSamples), n),
                                  std::span(decoded.channels[d]).subspan(std::size_t(kBlockSamples), n)) > 12;
        QVERIFY2(followed == channels, qPrintable(QString("%1 channels come back").arg(followed)));
    }

    // With delta bit allocation on, frames carry segments and FFmpeg's decoder, which
    // rebuilds the allocation from them, reads every frame cleanly and gets the audio back.
    void deltaSegmentsDecodeAsIntended()
    {
        FrameSetup setup = SteeredStereo(14);   // 256 kbit/s
        setup.deltaBitAllocation = true;
        FrameEncoder encoder(setup);
        constexpr int kFrames = 12;
        const int samples = kBlockSamples + kFrames * kFrameSamples;
        std::vector<std::vector<float>> pcm(2, std::vector<float>(static_cast<std::size_t>(samples)));
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0, 0.02f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples; ++i) {
                const double t = double(i) / 48000.0;
                double v = 0;
                for (int p = 1; p <= 6; ++p)
                    v += 0.2 / p * std::sin(2 * std::numbers::pi * (220.0 + 110.0 * c) * p * t);
                pcm[std::size_t(c)][std::size_t(i)] = float(v * (0.6 + 0.4 * std::sin(7.0 * t))) + noise(random);
            }
        std::vector<std::uint8_t> stream;
        int framesWithDeltas = 0;
        for (int f = 0; f < kFrames; ++f) {
            const std::array<const float*, 2> input = {pcm[0].data() + f * kFrameSamples, pcm[1].data() + f * kFrameSamples};
            const auto bytes = encoder.Encode(input, f);
            QVERIFY(!bytes.empty());
            stream.insert(stream.end(), bytes.begin(), bytes.end());
            bool any = false;
            for (const AudioBlock& block : encoder.LastFrame().blocks)
                any = any || block.deltbaie;
            framesWithDeltas += any;
        }
        QVERIFY(framesWithDeltas > 0);
        const ReferenceDecode decoded = DecodeReference(stream);
        QVERIFY2(decoded.complaints.empty(), decoded.complaints.c_str());
        // The first block's output lacks the block before it; from then on it follows the input.
        for (int c = 0; c < 2; ++c) {
            const std::size_t n = std::size_t(kFrames - 1) * std::size_t(kFrameSamples);
            const double snr = SnrDb(std::span(pcm[std::size_t(c)]).subspan(std::size_t(kBlockSamples), n),
                                     std::span(decoded.channels[std::size_t(c)]).subspan(std::size_t(kBlockSamples), n));
            QVERIFY2(snr > 15, qPrintable(QString("channel %1: %2 dB").arg(c).arg(snr)));
        }
    }
};

QTEST_APPLESS_MAIN(TestPsyModel)
#include "tst_a52_psymodel.moc"
