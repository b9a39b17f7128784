// Our loudness meter against libebur128 on generated programme material, at every rate
// the encoder writes and the window reads; the dialogue level and its line.

#include "loudness/loudness.h"
#include "testsignals.h"

#include <ebur128.h>

#include <QTest>

#include <cmath>

namespace {

// Speaker bits of the generated material: mono, stereo, 5.1 (FL FR FC LFE BL BR).
std::vector<int> SpeakerBits(int channels)
{
    // A mono signal sits on bit 2, the front centre, not on front left. The order of the bits must
    // follow the order of the channels in the generated audio, since both meters pair them by
    // index.
    if (channels == 1)
        return {2};
    if (channels == 2)
        return {0, 1};
    return {0, 1, 2, 3, 4, 5};
}

// Gives one pointer per channel, moved on by `from` samples, into the audio's own buffers. They
// hold only while `audio` lives unchanged, and the caller must keep `from` plus the count it reads
// within Frames().
std::vector<const float*> Planes(const testsignals::Audio& audio, std::size_t from = 0)
{
    std::vector<const float*> planes;
    for (const auto& channel : audio.channels)
        planes.push_back(channel.data() + from);
    return planes;
}

// The reference value: integrated loudness of the whole clip as libebur128 measures it, returned
// in LKFS.
double LibraryLkfs(const testsignals::Audio& audio)
{
    const auto channels = unsigned(audio.channels.size());
    ebur128_state* st = ebur128_init(channels, unsigned(audio.sampleRate), EBUR128_MODE_I);
    const std::vector<int> bits = SpeakerBits(int(channels));
    // Loudness leaves the LFE out, so bit 3 is set unused. Bits 4 and 5 take the higher surround
    // weight. The rest, mono's centre included, can all pass as left because the front speakers
    // share one weight.
    for (unsigned c = 0; c < channels; ++c)
        ebur128_set_channel(st, c, bits[c] == 3 ? EBUR128_UNUSED : bits[c] >= 4 ? EBUR128_LEFT_SURROUND : EBUR128_LEFT);
    // libebur128 takes its frames interleaved, while the generated audio keeps a plane per
    // channel.
    std::vector<float> interleaved(std::size_t(audio.Frames()) * channels);
    for (std::size_t i = 0; i < std::size_t(audio.Frames()); ++i)
        for (unsigned c = 0; c < channels; ++c)
            interleaved[i * channels + c] = audio.channels[c][i];
    ebur128_add_frames_float(st, interleaved.data(), std::size_t(audio.Frames()));
    double lkfs = 0;
    ebur128_loudness_global(st, &lkfs);
    ebur128_destroy(&st);
    return lkfs;
}

} // namespace

class TestLoudnessMeter : public QObject {
    Q_OBJECT

private slots:
    void agreesWithLibebur128_data();
    void agreesWithLibebur128();
    void dialogueLevels_data();
    void dialogueLevels();
};

void TestLoudnessMeter::agreesWithLibebur128_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::newRow("music, stereo, 48 kHz") << "music" << 2 << 48000;
    QTest::newRow("speech, 5.1, 48 kHz") << "speech" << 6 << 48000;
    QTest::newRow("music, 5.1, 44.1 kHz") << "music" << 6 << 44100;
    QTest::newRow("silence, music, noise: stereo, 32 kHz") << "silence-music-noise" << 2 << 32000;
    QTest::newRow("speech, mono, 96 kHz") << "speech" << 1 << 96000;
    QTest::newRow("pink noise, stereo, 22.05 kHz") << "pink" << 2 << 22050;
}

void TestLoudnessMeter::agreesWithLibebur128()
{
    QFETCH(QString, signal);
    QFETCH(int, channels);
    QFETCH(int, rate);
    const testsignals::Audio audio = testsignals::ByName(signal.toStdString(), channels, rate, 12.0);
    LoudnessMeter meter(SpeakerBits(channels), rate);
    // In uneven pieces, as frames arrive.
    for (std::size_t at = 0; at < std::size_t(audio.Frames());) {
        // The piece size shifts with the position: 1536 frames at 0, 1539 at 1536 (remainder 3),
        // 1538 at 3075 (remainder 2). The minimum cuts the last piece to what is left, so the loop
        // ends exactly at Frames().
        const std::size_t n = std::min<std::size_t>(1536 + at % 7, std::size_t(audio.Frames()) - at);
        meter.Add(Planes(audio, at).data(), n);
        at += n;
    }
    const double ours = meter.Reading().lkfs, theirs = LibraryLkfs(audio);
    QVERIFY2(std::abs(ours - theirs) < 0.01, qPrintable(QString("ours %1, libebur128 %2 LKFS").arg(ours).arg(theirs)));
}

void TestLoudnessMeter::dialogueLevels_data()
{
    QTest::addColumn<double>("lkfs");
    QTest::addColumn<int>("dialnorm");
    QTest::addColumn<QString>("text");
    QTest::newRow("-18.3") << -18.3 << 18 << "-18.3 LKFS, dialogue level 18";
    // The level follows from the loudness as shown, not as measured: -18.46 alone would round to
    // 18, but it reads -18.5 and that rounds away from zero to 19. Text and level therefore agree.
    QTest::newRow("-18.46 reads -18.5, gives 19") << -18.46 << 19 << "-18.5 LKFS, dialogue level 19";
    // Only the level is held within 1 to 31; the text keeps the measured figure.
    QTest::newRow("-40 and quieter hold at 31") << -45.0 << 31 << "-45.0 LKFS, dialogue level 31";
    QTest::newRow("louder than -1 holds at 1") << -0.2 << 1 << "-0.2 LKFS, dialogue level 1";
    QTest::newRow("above full scale") << 2.0 << 1 << "2.0 LKFS, dialogue level 1";
    // Silence has no finite loudness, so minus infinity gets a word in place of a number and the
    // quietest level.
    QTest::newRow("silence") << -HUGE_VAL << 31 << "silent, dialogue level 31";
}

void TestLoudnessMeter::dialogueLevels()
{
    QFETCH(double, lkfs);
    QFETCH(int, dialnorm);
    QFETCH(QString, text);
    QCOMPARE(DialnormForLoudness(lkfs), dialnorm);
    QCOMPARE(QString::fromStdString(DescribeLoudness(lkfs)), text);
}

QTEST_GUILESS_MAIN(TestLoudnessMeter)
#include "tst_loudness_meter.moc"
