// Dynamic range control: the profiles' static curves, the dynrng word, the smoothing and its
// priming at any frame.

#include "drc.h"
#include "testsignals.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

Q_DECLARE_METATYPE(a52::DrcProfile)

namespace {

using a52::DrcProfile;

double PowerOfLevel(double levelDb) { return std::pow(10.0, levelDb / 10.0); }

// Feeds `seconds` of a constant level; returns the gains of every half-block.
std::vector<double> Feed(a52::DrcGain& drc, double levelDb, double seconds, int sampleRate)
{
    const int frames = int(std::ceil(seconds * sampleRate / 1536.0));
    const std::array<float, 6> powers = {float(PowerOfLevel(levelDb)), float(PowerOfLevel(levelDb)),
                                         float(PowerOfLevel(levelDb)), float(PowerOfLevel(levelDb)),
                                         float(PowerOfLevel(levelDb)), float(PowerOfLevel(levelDb))};
    const std::array<float, 6> peaks = {1e-3f, 1e-3f, 1e-3f, 1e-3f, 1e-3f, 1e-3f};
    std::vector<double> gains;
    for (int f = 0; f < frames; ++f)
        for (double g : drc.NextFrame(powers, peaks).dynrngDb)
            gains.push_back(g);
    return gains;
}

// First half-block from which every gain stays within `tolerance` of `target`.
int SettledAt(const std::vector<double>& gains, double target, double tolerance)
{
    int settled = int(gains.size());
    for (int i = int(gains.size()) - 1; i >= 0 && std::fabs(gains[std::size_t(i)] - target) <= tolerance; --i)
        settled = i;
    return settled;
}

} // namespace

class TestDrc : public QObject {
    Q_OBJECT

private slots:
    void staticCurveFollowsTheTable_data()
    {
        QTest::addColumn<DrcProfile>("profile");
        QTest::addColumn<int>("dialnorm");
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("gain");
        struct Row {
            const char* name;
            DrcProfile profile;
            std::vector<std::pair<double, double>> points; // level, gain at dialnorm 31
        };
        const std::vector<Row> rows = {
            {"Film Light", DrcProfile::FilmLight,
             {{-70, 6}, {-53, 6}, {-47, 3}, {-41, 0}, {-31, 0}, {-21, 0}, {-16, -2.5}, {-11, -5}, {4, -19.25}}},
            {"Film Standard", DrcProfile::FilmStandard,
             {{-60, 6}, {-43, 6}, {-37, 3}, {-31, 0}, {-26, 0}, {-16, -5}, {-6, -14.5}, {4, -24}}},
            {"Music Light", DrcProfile::MusicLight,
             {{-80, 12}, {-65, 12}, {-53, 6}, {-41, 0}, {-21, 0}, {-11, -5}, {9, -15}}},
            {"Music Standard", DrcProfile::MusicStandard,
             {{-70, 12}, {-55, 12}, {-43, 6}, {-31, 0}, {-26, 0}, {-16, -5}, {4, -24}}},
            {"Speech", DrcProfile::Speech,
             {{-60, 15}, {-50, 15}, {-41, 8}, {-31, 0}, {-26, 0}, {-16, -5}, {4, -24}}},
        };
        for (const auto& row : rows)
            for (const auto& [level, gain] : row.points) {
                QTest::addRow("%s at %g dBFS", row.name, level) << row.profile << 31 << level << gain;
                // Dialogue 4 dB louder moves every break point up by 4 dB.
                QTest::addRow("%s at %g dBFS, dialnorm 27", row.name, level + 4) << row.profile << 27 << level + 4 << gain;
            }
        QTest::newRow("dialnorm 0 reads as 31") << DrcProfile::FilmStandard << 0 << -16.0 << -5.0;
    }
    void staticCurveFollowsTheTable()
    {
        QFETCH(DrcProfile, profile);
        QFETCH(int, dialnorm);
        QFETCH(double, level);
        QFETCH(double, gain);
        const double actual = a52::DrcStaticGainDb(profile, level, dialnorm);
        QVERIFY2(std::fabs(actual - gain) <= 0.5, qPrintable(QString("gain %1 dB, table %2 dB").arg(actual).arg(gain)));
    }

    void dynrngWordRoundTrips()
    {
        for (int code = 0; code < 256; ++code)
            QCOMPARE(int(a52::DynrngCode(a52::DynrngGainDb(std::uint8_t(code)))), code);
        // Known words: 0 dB, the ends of the range, one 6 dB step each way.
        QCOMPARE(int(a52::DynrngCode(0.0)), 0x00);
        QCOMPARE(int(a52::DynrngCode(6.0206)), 0x20);
        QCOMPARE(int(a52::DynrngCode(-6.0206)), 0xE0);
        QCOMPARE(int(a52::DynrngCode(40.0)), 0x7F);
        QCOMPARE(int(a52::DynrngCode(-40.0)), 0x80);
        QVERIFY(std::fabs(a52::DynrngGainDb(0x7F) - 23.95) < 0.01);
        QVERIFY(std::fabs(a52::DynrngGainDb(0x80) + 24.08) < 0.01);
        // Any gain in range lands within half a step (at most 0.27 dB wide).
        for (double gain = -24.0; gain <= 23.9; gain += 0.01)
            QVERIFY2(std::fabs(a52::DynrngGainDb(a52::DynrngCode(gain)) - gain) <= 0.14,
                     qPrintable(QString("gain %1 dB").arg(gain)));
    }

    void comprWordRoundsDown()
    {
        for (int code = 0; code < 256; ++code)
            QCOMPARE(int(a52::ComprCode(a52::ComprGainDb(std::uint8_t(code)))), code);
        QCOMPARE(int(a52::ComprCode(0.0)), 0x00);
        QCOMPARE(int(a52::ComprCode(-0.01)), 0xFF); // the step just below 0 dB
        QVERIFY(std::fabs(a52::ComprGainDb(0x7F) - 47.88) < 0.01);
        QVERIFY(std::fabs(a52::ComprGainDb(0x80) + 48.16) < 0.01);
        QCOMPARE(int(a52::ComprCode(-60.0)), 0x80);
        for (double gain = -48.0; gain <= 47.8; gain += 0.01) {
            const double coded = a52::ComprGainDb(a52::ComprCode(gain));
            QVERIFY2(coded <= gain && coded > gain - 0.55, qPrintable(QString("gain %1 dB coded as %2 dB").arg(gain).arg(coded)));
        }
    }

    void rfModeKeepsPeaksBelowFullScale_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<DrcProfile>("profile");
        QTest::newRow("clicks, Music Light") << "clicks" << DrcProfile::MusicLight;
        QTest::newRow("clicks, Speech") << "clicks" << DrcProfile::Speech;
        QTest::newRow("music, Film Light") << "music" << DrcProfile::FilmLight;
        QTest::newRow("silence, music, loud noise, Film Standard") << "silence-music-noise" << DrcProfile::FilmStandard;
    }
    void rfModeKeepsPeaksBelowFullScale()
    {
        // RF mode raises the level 11 dB and applies compr: the frame's peaks must stay below
        // full scale, and compr never boosts more than the line-mode words do.
        QFETCH(QString, signal);
        QFETCH(DrcProfile, profile);
        const auto audio = testsignals::ByName(signal.toStdString(), 2, 48000, 12.0);
        const std::vector<std::span<const float>> channels = {audio.channels[0], audio.channels[1]};
        std::vector<float> powers(std::size_t(audio.Frames() / 1536 * 6)), peaks(powers.size());
        a52::HalfBlockPowers(channels, powers);
        a52::HalfBlockPeaks(channels, peaks);
        a52::DrcGain drc(profile, 31, 48000);
        int limited = 0;
        for (std::size_t f = 0; f + 6 <= powers.size(); f += 6) {
            const auto words = drc.NextFrame(std::span(powers).subspan(f, 6), std::span(peaks).subspan(f, 6));
            const float peak = *std::max_element(peaks.begin() + std::ptrdiff_t(f), peaks.begin() + std::ptrdiff_t(f + 6));
            const double rfPeakDb = 20 * std::log10(std::max(peak, 1e-9f)) + 11.0 + a52::ComprGainDb(words.compr);
            QVERIFY2(rfPeakDb <= 0.0, qPrintable(QString("frame %1: RF mode peak %2 dBFS").arg(f / 6).arg(rfPeakDb)));
            QVERIFY(a52::ComprGainDb(words.compr) <= *std::min_element(words.dynrngDb.begin(), words.dynrngDb.end()));
            if (a52::ComprGainDb(words.compr) < *std::min_element(words.dynrngDb.begin(), words.dynrngDb.end()) - 1.0)
                ++limited;
        }
        if (signal == "clicks")
            QVERIFY2(limited > 0, "the peak limit bites on clicks");
    }

    void levelIsTheMeanSquareOverChannels()
    {
        // A full-scale sine reads -3 dB, in one channel or in two alike.
        std::vector<float> sine(512);
        for (std::size_t i = 0; i < sine.size(); ++i)
            sine[i] = float(std::sin(2 * std::numbers::pi * 1500.0 * double(i) / 48000.0));
        const std::vector<std::span<const float>> one = {sine};
        const std::vector<std::span<const float>> two = {sine, sine};
        std::array<float, 2> powers{};
        for (const auto& channels : {one, two}) {
            a52::HalfBlockPowers(channels, powers);
            for (float p : powers)
                QVERIFY(std::fabs(10 * std::log10(p) + 3.0103) < 0.01);
        }
    }

    void smoothingSettlesWithinTheStatedTimes_data()
    {
        QTest::addColumn<DrcProfile>("profile");
        QTest::addColumn<int>("sampleRate");
        QTest::newRow("Film Standard, 48 kHz") << DrcProfile::FilmStandard << 48000;
        QTest::newRow("Music Light, 44.1 kHz") << DrcProfile::MusicLight << 44100;
        QTest::newRow("Speech, 32 kHz") << DrcProfile::Speech << 32000;
    }
    void smoothingSettlesWithinTheStatedTimes()
    {
        QFETCH(DrcProfile, profile);
        QFETCH(int, sampleRate);
        const double halfBlock = 256.0 / sampleRate;
        a52::DrcGain drc(profile, 31, sampleRate);
        Feed(drc, -45.0, 20.0, sampleRate);

        // Up 35 dB: followed within the 100 ms attack, not at once.
        const auto up = Feed(drc, -10.0, 2.0, sampleRate);
        const double loud = a52::DrcStaticGainDb(profile, -10.0, 31);
        QVERIFY(std::fabs(up.front() - loud) > 2.0);
        QVERIFY2(SettledAt(up, loud, 0.5) * halfBlock <= 0.1 + halfBlock,
                 qPrintable(QString("attack settled after %1 s").arg(SettledAt(up, loud, 0.5) * halfBlock)));

        // Down 35 dB: the release runs at 5 dB/s, so the gain takes 7 s and does not jump back.
        const auto down = Feed(drc, -45.0, 10.0, sampleRate);
        const double quiet = a52::DrcStaticGainDb(profile, -45.0, 31);
        const double settled = SettledAt(down, quiet, 0.5) * halfBlock;
        QVERIFY2(settled <= 7.0 + 0.1 && settled >= 3.0, qPrintable(QString("release settled after %1 s").arg(settled)));
        for (std::size_t i = 1; i < down.size(); ++i)
            QVERIFY2(std::fabs(down[i] - down[i - 1]) < 0.1, "the gain moves smoothly while releasing");
    }

    void steppedToneGetsTheTableGainAtEveryStep_data()
    {
        QTest::addColumn<DrcProfile>("profile");
        QTest::newRow("Music Light") << DrcProfile::MusicLight;
        QTest::newRow("Music Standard") << DrcProfile::MusicStandard;
        QTest::newRow("Film Light") << DrcProfile::FilmLight;
        QTest::newRow("Film Standard") << DrcProfile::FilmStandard;
        QTest::newRow("Speech") << DrcProfile::Speech;
    }
    void steppedToneGetsTheTableGainAtEveryStep()
    {
        // The tone climbs, so each step settles within the attack; its RMS reads 3 dB below its peak.
        QFETCH(DrcProfile, profile);
        const double stepSeconds = 1.0;
        const auto tone = testsignals::SteppedTone(2, 48000, stepSeconds);
        const std::vector<std::span<const float>> channels = {tone.channels[0], tone.channels[1]};
        std::vector<float> powers(std::size_t(tone.Frames() / 1536 * 6)), peaks(powers.size());
        a52::HalfBlockPowers(channels, powers);
        a52::HalfBlockPeaks(channels, peaks);
        a52::DrcGain drc(profile, 31, 48000);
        std::vector<double> gains;
        for (std::size_t f = 0; f + 6 <= powers.size(); f += 6)
            for (double g : drc.NextFrame(std::span(powers).subspan(f, 6), std::span(peaks).subspan(f, 6)).dynrngDb)
                gains.push_back(g);
        for (double level = testsignals::kToneLowestDbfs; level <= testsignals::kToneHighestDbfs; level += testsignals::kToneStepDb) {
            const auto step = std::int64_t(std::lround((level - testsignals::kToneLowestDbfs) / testsignals::kToneStepDb));
            const std::size_t lastHalfBlock = std::size_t(double(step + 1) * stepSeconds * 48000 / 256) - 2;
            if (lastHalfBlock >= gains.size())
                break;
            QCOMPARE(testsignals::SteppedTonePeakDbfs(std::int64_t(lastHalfBlock * 256), 48000, stepSeconds), level);
            const double table = a52::DrcStaticGainDb(profile, level - 3.01, 31);
            QVERIFY2(std::fabs(gains[lastHalfBlock] - table) <= 0.3,
                     qPrintable(QString("tone at %1 dBFS: gain %2 dB, table %3 dB").arg(level).arg(gains[lastHalfBlock]).arg(table)));
        }
    }

    void primingAtAnyFrameMatchesARunFromTheStart_data()
    {
        QTest::addColumn<DrcProfile>("profile");
        QTest::addColumn<int>("sampleRate");
        QTest::newRow("Music Light, 48 kHz") << DrcProfile::MusicLight << 48000;
        QTest::newRow("Film Standard, 44.1 kHz") << DrcProfile::FilmStandard << 44100;
        QTest::newRow("Speech, 32 kHz") << DrcProfile::Speech << 32000;
    }
    void primingAtAnyFrameMatchesARunFromTheStart()
    {
        QFETCH(DrcProfile, profile);
        QFETCH(int, sampleRate);
        const auto audio = testsignals::SilenceMusicNoise(2, sampleRate, 45.0);
        const std::vector<std::span<const float>> channels = {audio.channels[0], audio.channels[1]};
        std::vector<float> powers(std::size_t(audio.Frames() / 1536 * 6)), peaks(powers.size());
        a52::HalfBlockPowers(channels, powers);
        a52::HalfBlockPeaks(channels, peaks);
        auto words = [](const a52::FrameDrc& drc) {
            std::array<std::uint8_t, 7> all{};
            std::copy(drc.dynrng.begin(), drc.dynrng.end(), all.begin());
            all[6] = drc.compr;
            return all;
        };
        auto frame = [&](std::vector<float>& values, int f) { return std::span(values).subspan(std::size_t(6 * f), 6); };

        // Forwards the level only rises; backwards (noise, music, silence) the release is at work.
        for (bool backwards : {false, true}) {
            if (backwards) {
                std::reverse(powers.begin(), powers.end());
                std::reverse(peaks.begin(), peaks.end());
            }
            const int frames = int(powers.size() / 6);
            a52::DrcGain sequential(profile, 27, sampleRate);
            std::vector<std::array<std::uint8_t, 7>> expected;
            for (int f = 0; f < frames; ++f)
                expected.push_back(words(sequential.NextFrame(frame(powers, f), frame(peaks, f))));

            const int lookback = a52::DrcGain::LookbackHalfBlocks(sampleRate);
            // Early frames (shorter history than the look-back), just after each change, and
            // several seconds into a release.
            for (int start : {1, 5, frames / 3, frames / 3 + 40, 2 * frames / 3 + 3, 2 * frames / 3 + 200, frames - 30}) {
                a52::DrcGain primed(profile, 27, sampleRate);
                const int from = std::max(0, 6 * start - lookback);
                primed.Prime(std::span(powers).subspan(std::size_t(from), std::size_t(6 * start - from)),
                             std::span(peaks).subspan(std::size_t(from), std::size_t(6 * start - from)));
                for (int f = start; f < std::min(frames, start + 60); ++f)
                    QVERIFY2(words(primed.NextFrame(frame(powers, f), frame(peaks, f))) == expected[std::size_t(f)],
                             qPrintable(QString("%1: primed at frame %2, differs at frame %3")
                                            .arg(backwards ? "backwards" : "forwards").arg(start).arg(f)));
            }
        }
    }

    void nonFiniteInputGivesDefinedWords()
    {
        // A float WAV may hold NaN or infinity: NaN reads as silence, infinity as the loudest
        // finite value.
        const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
        const std::array<std::array<float, 6>, 3> odd = {{{nan, nan, nan, nan, nan, nan}, {inf, inf, inf, inf, inf, inf},
                                                          {nan, 0.1f, inf, -1.0f, 0.0f, 1e30f}}};
        const float huge = 1e30f;
        const std::array<std::array<float, 6>, 3> plain = {
            {{0, 0, 0, 0, 0, 0}, {huge, huge, huge, huge, huge, huge}, {0, 0.1f, huge, 0, 0, huge}}};
        for (std::size_t i = 0; i < odd.size(); ++i) {
            a52::DrcGain strange(DrcProfile::FilmStandard, 31, 48000), sane(DrcProfile::FilmStandard, 31, 48000);
            for (int f = 0; f < 40; ++f) {
                const auto a = strange.NextFrame(odd[i], odd[i]);
                const auto b = sane.NextFrame(plain[i], plain[i]);
                QVERIFY2(a.dynrng == b.dynrng && a.compr == b.compr, qPrintable(QString("case %1, frame %2").arg(i).arg(f)));
            }
        }
        QCOMPARE(int(a52::DynrngCode(std::nan(""))), 0);
    }

    void noneHasNoGains()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, a52::DrcGain(DrcProfile::None, 31, 48000));
    }
};

QTEST_APPLESS_MAIN(TestDrc)
#include "tst_a52_drc.moc"
