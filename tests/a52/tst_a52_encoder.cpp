// The whole core: PCM in, a stream FFmpeg's decoder accepts with its checks
// on, in every channel arrangement, sample rate and a spread of bit rates;
// what it decodes to; and frames that depend on nothing but their input.

#include "a52decode.h"
#include "a52encoder.h"
#include "ac3reader.h"

#include <QTest>

#include <cmath>
#include <numbers>
#include <random>

namespace {

// Music-like test material: a few partials per channel, a slow tremolo and some noise.
std::vector<std::vector<float>> Material(int channels, int rate, int samples, unsigned seed = 1)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0, 0.004f);
    std::vector<std::vector<float>> out(std::size_t(channels), std::vector<float>(std::size_t(samples), 0.0f));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i) {
            const double t = double(i) / rate;
            double v = 0;
            for (int p = 1; p <= 4; ++p)
                v += 0.12 / p * std::sin(2 * std::numbers::pi * (110.0 * (c + 2) * p + 3 * c) * t);
            v *= 1 + 0.3 * std::sin(2 * std::numbers::pi * 1.5 * t);
            out[std::size_t(c)][std::size_t(i)] = float(v) + noise(random);
        }
    return out;
}

std::vector<std::uint8_t> Encode(a52::Encoder& encoder, const std::vector<std::vector<float>>& pcm,
                                 std::int64_t firstFrame = 0, std::int64_t frames = -1)
{
    const std::int64_t samples = std::int64_t(pcm[0].size());
    // One extra frame carries the last 256 samples out.
    if (frames < 0)
        frames = (samples + a52::kBlockSamples + a52::kFrameSamples - 1) / a52::kFrameSamples - firstFrame;
    std::vector<std::uint8_t> stream;
    std::vector<std::vector<float>> block(pcm.size(), std::vector<float>(a52::kFrameSamples));
    for (std::int64_t f = firstFrame; f < firstFrame + frames; ++f) {
        std::vector<std::span<const float>> spans;
        for (std::size_t c = 0; c < pcm.size(); ++c) {
            auto& b = block[c];
            std::fill(b.begin(), b.end(), 0.0f);
            const std::int64_t from = f * a52::kFrameSamples;
            for (std::int64_t i = from; i < std::min(samples, from + a52::kFrameSamples); ++i)
                b[std::size_t(i - from)] = pcm[c][std::size_t(i)];
            spans.emplace_back(b);
        }
        const auto bytes = encoder.EncodeFrame(spans, f);
        if (bytes.empty())
            return {};
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    return stream;
}

// The whole input encoded, walked (sync words, sizes, both CRCs) and decoded by FFmpeg.
struct EncodedRun {
    std::string problem;   // the walker's or the decoder's complaint, empty when there is none
    bool sixthFrameCoupled = false;
    ReferenceDecode decoded;
};

EncodedRun EncodeAndDecode(a52::Encoder& encoder, const std::vector<std::vector<float>>& pcm)
{
    EncodedRun run;
    const auto stream = Encode(encoder, pcm);
    const Ac3Stream walked = ReadAc3(QByteArray(reinterpret_cast<const char*>(stream.data()), qsizetype(stream.size())));
    if (!walked.error.isEmpty() || walked.frames.size() < 6) {
        run.problem = walked.error.isEmpty() ? "fewer than six frames" : walked.error.toStdString();
        return run;
    }
    run.sixthFrameCoupled = walked.frames[5].cplinu;
    run.decoded = DecodeReference(stream);
    run.problem = run.decoded.complaints;
    return run;
}

a52::EncoderSettings Settings(int rate, int kbps, int acmod, bool lfe)
{
    a52::EncoderSettings s;
    s.sampleRate = rate;
    s.bitRateKbps = kbps;
    s.acmod = acmod;
    s.lfe = lfe;
    return s;
}

// FFmpeg's decoder puts the channels in WAV order: L R C LFE surrounds.
std::size_t DecodedIndex(int acmod, bool lfe, std::size_t a52Index)
{
    const int fbw = a52::kFullChannels[std::size_t(acmod)];
    const bool centre = a52::HasCentreMix(acmod);
    std::vector<std::size_t> order;   // decoded index of each A/52 channel
    const std::size_t lfeAt = centre ? 3 : std::size_t(std::min(fbw, 2));
    for (int c = 0; c < fbw; ++c) {
        std::size_t at = std::size_t(c);
        if (centre && c == 1)
            at = 2;
        else if (centre && c == 2)
            at = 1;
        if (lfe && at >= lfeAt)
            ++at;
        order.push_back(at);
    }
    if (lfe)
        order.push_back(lfeAt);
    return order[a52Index];
}

// The decoder's output lags the input by 256 samples.
double ChannelSnr(const std::vector<float>& input, const std::vector<float>& decoded)
{
    const std::size_t n = std::min(input.size(), decoded.size() - a52::kBlockSamples);
    return SnrDb(std::span(input).first(n), std::span(decoded).subspan(a52::kBlockSamples, n));
}

// A partial's amplitude in a decoded channel at 48 kHz, over `frames` whole frames past the
// first (the decoder lags by a block).
double PartialAmplitude(const std::vector<float>& out, double hz, int frames)
{
    double re = 0, im = 0;
    const std::size_t from = a52::kFrameSamples + a52::kBlockSamples, n = std::size_t(frames) * a52::kFrameSamples;
    for (std::size_t i = from; i < from + n; ++i) {
        const double phase = 2 * std::numbers::pi * hz * double(i - a52::kBlockSamples) / 48000;
        re += out[i] * std::cos(phase);
        im += out[i] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / double(n);
}

} // namespace

class TestEncoder : public QObject {
    Q_OBJECT

private slots:
    void everyArrangementDecodes_data();
    void everyArrangementDecodes();
    void decodedAudioFollowsTheInput_data();
    void decodedAudioFollowsTheInput();
    void couplingKeepsEachChannelsLevel_data();
    void couplingKeepsEachChannelsLevel();
    void coherentPartialsKeepTheirPanning();
    void aChannelsOwnTrebleStaysInIt_data();
    void aChannelsOwnTrebleStaysInIt();
    void framesDependOnlyOnTheirInput_data();
    void framesDependOnlyOnTheirInput();
    void paddingKeepsTheBitRate();
    void unusableSettingsAreRefused();
};

void TestEncoder::everyArrangementDecodes_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("kbps");
    QTest::addColumn<int>("acmod");
    QTest::addColumn<bool>("lfe");
    const char* names[] = {"1+1", "1/0", "2/0", "3/0", "2/1", "3/1", "2/2", "3/2"};
    for (const int rate : {48000, 44100, 32000})
        for (int acmod = 0; acmod < 8; ++acmod)
            for (const bool lfe : {false, true})
                for (const int kbps : {96, 192, 448, 640}) {
                    if (acmod == 1 && kbps > 448)
                        continue;   // more than 1/0 can use
                    QTest::addRow("%s%s %d Hz %d kbit/s", names[acmod], lfe ? "+LFE" : "", rate, kbps)
                        << rate << kbps << acmod << lfe;
                }
    QTest::newRow("1/0 48000 Hz 32 kbit/s") << 48000 << 32 << 1 << false;
    QTest::newRow("2/0 44100 Hz 56 kbit/s") << 44100 << 56 << 2 << false;
    QTest::newRow("3/2+LFE 32000 Hz 64 kbit/s") << 32000 << 64 << 7 << true;
}

void TestEncoder::everyArrangementDecodes()
{
    QFETCH(int, rate);
    QFETCH(int, kbps);
    QFETCH(int, acmod);
    QFETCH(bool, lfe);
    a52::Encoder encoder(Settings(rate, kbps, acmod, lfe));
    QVERIFY2(encoder.Error().empty(), encoder.Error().c_str());
    const auto pcm = Material(encoder.Channels(), rate, 5 * a52::kFrameSamples + 700);
    const auto stream = Encode(encoder, pcm);
    QVERIFY2(!stream.empty(), encoder.Error().c_str());
    // The frame walker checks sync words, sizes and both CRCs on its own.
    const Ac3Stream walked = ReadAc3(QByteArray(reinterpret_cast<const char*>(stream.data()), qsizetype(stream.size())));
    QVERIFY2(walked.error.isEmpty(), qPrintable(walked.error));
    QCOMPARE(walked.frames.size(), std::size_t(6));
    QCOMPARE(walked.frames[0].acmod, acmod);
    QCOMPARE(walked.frames[0].lfeon, int(lfe));
    const ReferenceDecode decoded = DecodeReference(stream);
    QVERIFY2(decoded.complaints.empty(), decoded.complaints.c_str());
    QCOMPARE(int(decoded.channels.size()), encoder.Channels());
    QCOMPARE(decoded.channels[0].size(), std::size_t(6 * a52::kFrameSamples));
}

void TestEncoder::decodedAudioFollowsTheInput_data()
{
    QTest::addColumn<int>("kbps");
    QTest::addColumn<int>("acmod");
    QTest::addColumn<bool>("lfe");
    QTest::addColumn<double>("minSnr");   // dB, each channel
    QTest::newRow("2/0 192 kbit/s") << 192 << 2 << false << 20.0;
    QTest::newRow("2/0 448 kbit/s") << 448 << 2 << false << 30.0;
    QTest::newRow("1/0 96 kbit/s") << 96 << 1 << false << 20.0;
    QTest::newRow("3/2+LFE 448 kbit/s") << 448 << 7 << true << 18.0;
    QTest::newRow("1+1 192 kbit/s") << 192 << 0 << false << 20.0;
}

// Decoded against the input, after the decoder's 256-sample lag.
void TestEncoder::decodedAudioFollowsTheInput()
{
    QFETCH(int, kbps);
    QFETCH(int, acmod);
    QFETCH(bool, lfe);
    QFETCH(double, minSnr);
    a52::Encoder encoder(Settings(48000, kbps, acmod, lfe));
    auto pcm = Material(encoder.Channels(), 48000, 40 * a52::kFrameSamples);
    if (lfe) {   // LFE carries only what lies below 120 Hz
        for (std::size_t i = 0; i < pcm.back().size(); ++i)
            pcm.back()[i] = float(0.3 * std::sin(2 * std::numbers::pi * 50.0 * double(i) / 48000));
    }
    const ReferenceDecode decoded = DecodeReference(Encode(encoder, pcm));
    QVERIFY2(decoded.complaints.empty(), decoded.complaints.c_str());
    for (std::size_t c = 0; c < pcm.size(); ++c) {
        const double snr = ChannelSnr(pcm[c], decoded.channels[DecodedIndex(acmod, lfe, c)]);
        QVERIFY2(snr >= minSnr, qPrintable(QStringLiteral("channel %1: SNR %2 dB").arg(c).arg(snr, 0, 'f', 1)));
    }
}

void TestEncoder::couplingKeepsEachChannelsLevel_data()
{
    QTest::addColumn<int>("kbps");
    QTest::addColumn<int>("acmod");
    QTest::addColumn<bool>("coupled");
    QTest::newRow("2/0 96 kbit/s") << 96 << 2 << true;
    QTest::newRow("3/2 192 kbit/s") << 192 << 7 << true;
    QTest::newRow("2/2 128 kbit/s") << 128 << 6 << true;
    QTest::newRow("2/0 448 kbit/s: no coupling") << 448 << 2 << false;
}

// Coupled channels share one set of coefficients above the coupling start and
// get their own level back from their coordinates: a tone of another level in
// each channel, all above the start and below the bandwidth, must decode at
// its own level.
void TestEncoder::couplingKeepsEachChannelsLevel()
{
    QFETCH(int, kbps);
    QFETCH(int, acmod);
    QFETCH(bool, coupled);
    a52::Encoder encoder(Settings(48000, kbps, acmod, false));
    const int channels = encoder.Channels();
    std::vector<std::vector<float>> pcm(std::size_t(channels), std::vector<float>(20 * a52::kFrameSamples, 0.0f));
    for (int c = 0; c < channels; ++c)
        for (std::size_t i = 0; i < pcm[std::size_t(c)].size(); ++i)
            pcm[std::size_t(c)][i] = float((0.4 / (c + 1)) * std::sin(2 * std::numbers::pi * (3600.0 + 600 * c) * double(i) / 48000));
    const EncodedRun run = EncodeAndDecode(encoder, pcm);
    QVERIFY2(run.problem.empty(), run.problem.c_str());
    // (The first frame holds the tones' onsets, the same click in every channel: copies
    // that may couple at any rate. Later frames hold the tones alone.)
    QCOMPARE(run.sixthFrameCoupled, coupled);
    const ReferenceDecode& decoded = run.decoded;
    for (int c = 0; c < channels; ++c) {
        const auto& in = pcm[std::size_t(c)];
        const auto& out = decoded.channels[DecodedIndex(acmod, false, std::size_t(c))];
        double inEnergy = 0, outEnergy = 0;
        for (std::size_t i = a52::kFrameSamples; i < in.size(); ++i) {
            inEnergy += double(in[i]) * in[i];
            outEnergy += double(out[i + a52::kBlockSamples]) * out[i + a52::kBlockSamples];
        }
        const double db = 10 * std::log10(outEnergy / inEnergy);
        QVERIFY2(std::abs(db) < 1.0, qPrintable(QStringLiteral("channel %1 decodes %2 dB off its level").arg(c).arg(db, 0, 'f', 2)));
    }
}

// At a rate that couples only the top of the band, channels that are copies may still
// couple from lower down; two partials panned apart, each in its own coupling subband
// where the usual band structure joins the two, must each decode at its own level in
// each channel (with one coordinate over both, both came out at their mean panning).
void TestEncoder::coherentPartialsKeepTheirPanning()
{
    a52::Encoder encoder(Settings(48000, 256, 2, false));
    constexpr double kBinHz = 48000.0 / 512;
    constexpr std::array<double, 2> kHz = {126.5 * kBinHz, 138.5 * kBinHz};   // coupling subbands 7 and 8
    // [partial][channel]; quiet enough that their leakage above them stays unheard and the band
    // ends just past the second (louder, the leakage, panned both ways, would widen it into
    // a subband that cannot couple).
    constexpr std::array<std::array<double, 2>, 2> kGain = {{{0.05, 0.008}, {0.008, 0.05}}};
    std::vector<std::vector<float>> pcm(2, std::vector<float>(20 * a52::kFrameSamples, 0.0f));
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < pcm[c].size(); ++i)
            for (std::size_t p = 0; p < 2; ++p)
                pcm[c][i] += float(kGain[p][c] * std::sin(2 * std::numbers::pi * kHz[p] * double(i) / 48000));
    const EncodedRun run = EncodeAndDecode(encoder, pcm);
    QVERIFY2(run.problem.empty(), run.problem.c_str());
    QVERIFY(run.sixthFrameCoupled);
    const ReferenceDecode& decoded = run.decoded;
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t p = 0; p < 2; ++p) {
            const double db = 20 * std::log10(PartialAmplitude(decoded.channels[c], kHz[p], 16) / kGain[p][c]);
            QVERIFY2(std::abs(db) < 1.0, qPrintable(QStringLiteral("partial %1 in channel %2 decodes %3 dB off its level")
                                                        .arg(p).arg(c).arg(db, 0, 'f', 2)));
        }
}

void TestEncoder::aChannelsOwnTrebleStaysInIt_data()
{
    QTest::addColumn<int>("kbps");
    QTest::addColumn<int>("channel");   // in A/52 order: L C R Ls Rs
    QTest::addColumn<double>("hz");
    // 3/2 couples from about 7.5 kHz at 256 kbit/s (the band ends at 11.6), from 11.3 at 384
    // (to 15).
    QTest::newRow("a surround at 256 kbit/s") << 256 << 3 << 10000.0;
    QTest::newRow("the centre at 384 kbit/s") << 384 << 1 << 13000.0;
}

// A partial of one channel's own above where 3/2 couples, over independent noise in the
// other channels: it decodes in that channel only, not spread over the others by a
// coupling channel they share (a film's dialogue keeps its treble in the centre).
void TestEncoder::aChannelsOwnTrebleStaysInIt()
{
    QFETCH(int, kbps);
    QFETCH(int, channel);
    QFETCH(double, hz);
    a52::Encoder encoder(Settings(48000, kbps, 7, false));
    constexpr double kLevel = 0.3;
    const auto own = std::size_t(channel);
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::vector<std::vector<float>> pcm(5, std::vector<float>(12 * a52::kFrameSamples, 0.0f));
    for (std::size_t c = 0; c < pcm.size(); ++c)
        for (std::size_t i = 0; i < pcm[c].size(); ++i)
            pcm[c][i] = c == own ? float(kLevel * std::sin(2 * std::numbers::pi * hz * double(i) / 48000)) : noise(rng);
    const EncodedRun run = EncodeAndDecode(encoder, pcm);
    QVERIFY2(run.problem.empty(), run.problem.c_str());
    QVERIFY(run.sixthFrameCoupled);
    const ReferenceDecode& decoded = run.decoded;
    for (std::size_t c = 0; c < pcm.size(); ++c) {
        const double amplitude = PartialAmplitude(decoded.channels[DecodedIndex(7, false, c)], hz, 10);
        const double db = 20 * std::log10(std::max(amplitude, 1e-9) / kLevel);
        if (c == own)
            QVERIFY2(std::abs(db) < 1.0, qPrintable(QStringLiteral("the partial decodes %1 dB off").arg(db, 0, 'f', 2)));
        else
            QVERIFY2(db < -40, qPrintable(QStringLiteral("channel %1 carries the partial at %2 dB").arg(c).arg(db, 0, 'f', 1)));
    }
}

void TestEncoder::framesDependOnlyOnTheirInput_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("acmod");
    QTest::newRow("2/0 48 kHz") << 48000 << 2;
    QTest::newRow("3/2 44.1 kHz") << 44100 << 7;
}

// A fresh encoder fed frame F-1 first must give frame F byte for byte as an
// encoder that saw everything before: the premise of encoding runs of frames
// on several threads.
void TestEncoder::framesDependOnlyOnTheirInput()
{
    QFETCH(int, rate);
    QFETCH(int, acmod);
    const auto settings = Settings(rate, 384, acmod, false);
    a52::Encoder whole(settings);
    const auto pcm = Material(whole.Channels(), rate, 12 * a52::kFrameSamples, 7);
    const auto all = Encode(whole, pcm, 0, 12);
    for (const std::int64_t first : {1, 5, 11}) {
        a52::Encoder part(settings);
        Encode(part, pcm, first - 1, 1);
        const auto rest = Encode(part, pcm, first, 12 - first);
        const auto offset = std::size_t(a52::StreamOffset(settings, first));
        QCOMPARE(offset + rest.size(), all.size());
        QVERIFY2(std::equal(rest.begin(), rest.end(), all.begin() + std::ptrdiff_t(offset)),
                 qPrintable(QStringLiteral("a run from frame %1 differs").arg(first)));
    }
}

// 44.1 kHz frames alternate between two sizes; over any stretch the stream
// stays within a word of the nominal bit rate.
void TestEncoder::paddingKeepsTheBitRate()
{
    for (const int kbps : {32, 192, 448, 640}) {
        const auto s = Settings(44100, kbps, 2, false);
        for (const std::int64_t frames : {1, 7, 146, 147, 3675, 100000}) {
            const double exact = double(frames) * 1536 * kbps * 1000 / 44100 / 8;
            const double got = double(a52::StreamOffset(s, frames));
            QVERIFY2(got <= exact && got > exact - 2,
                     qPrintable(QStringLiteral("%1 kbit/s, %2 frames: %3 bytes for %4").arg(kbps).arg(frames).arg(got).arg(exact)));
        }
    }
}

void TestEncoder::unusableSettingsAreRefused()
{
    QVERIFY(!a52::Encoder(Settings(22050, 192, 2, false)).Error().empty());
    QVERIFY(!a52::Encoder(Settings(48000, 100, 2, false)).Error().empty());
    QVERIFY(!a52::Encoder(Settings(48000, 192, 8, false)).Error().empty());
    // Too few bits per channel for anything but side information.
    a52::Encoder starved(Settings(48000, 32, 7, true));
    QVERIFY(starved.Error().empty());
    QVERIFY(Encode(starved, Material(6, 48000, 1536)).empty());
    QVERIFY(!starved.Error().empty());
}

QTEST_GUILESS_MAIN(TestEncoder)
#include "tst_a52_encoder.moc"
