#include "engine/commandline.h"

#include <QTest>

Q_DECLARE_METATYPE(EncoderSettings)

namespace {

const QString Encoder = QStringLiteral("/opt/zarvo gui/zarvo.exe");

// The switches of the start settings, after the quoted encoder path.
const QString DefaultSwitches = QStringLiteral(
    " -b 384 -dynrng 5 -dmixmod 0 -dsur 0 -cmix 0 -ltrtcmix 4 -lorocmix 4 -smix 0 -ltrtsmix 4 -lorosmix 4"
    " -readtoeof 1 -m 1 -dsurexmod 0 -dheadphon 0 -adconvtyp 0");

template <typename Change>
EncoderSettings With(Change change)
{
    EncoderSettings s;
    change(s);
    return s;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void switches_data();
    void switches();
    void argumentsMatchText_data() { switches_data(); }
    void argumentsMatchText();
    void rebuildStartsAfresh();
    void tailQuotesPathsAndAddsTwoArguments();
    void encoderPath();
};

void TestCommandLine::switches_data()
{
    QTest::addColumn<EncoderSettings>("settings");
    QTest::addColumn<QString>("expected");

    QTest::newRow("start settings") << EncoderSettings{} << DefaultSwitches;
    QTest::newRow("VBR at 220")
        << With([](auto& s) { s.RateMode = TRateMode::Vbr; })
        << QString(DefaultSwitches).replace(" -b 384", " -q 220");
    QTest::newRow("VBR emptied")
        << With([](auto& s) { s.RateMode = TRateMode::Vbr; s.VbrQuality = ""; })
        << QString(DefaultSwitches).replace(" -b 384", " -q ");
    QTest::newRow("CBR lowest rate")
        << With([](auto& s) { s.CbrBitrate = 0; }) << QString(DefaultSwitches).replace(" -b 384", " -b 32");
    QTest::newRow("DRC music light")
        << With([](auto& s) { s.DrcProfile = 0; }) << QString(DefaultSwitches).replace("-dynrng 5", "-dynrng 0");
    QTest::newRow("dialogue normalization 00")
        << With([](auto& s) { s.DialogNormalization = 0; })
        << QString(DefaultSwitches).replace("-dynrng 5", "-dynrng 5 -dnorm 00");
    QTest::newRow("dialogue normalization 05")
        << With([](auto& s) { s.DialogNormalization = 5; })
        << QString(DefaultSwitches).replace("-dynrng 5", "-dynrng 5 -dnorm 05");
    QTest::newRow("dialogue normalization 30")
        << With([](auto& s) { s.DialogNormalization = 30; })
        << QString(DefaultSwitches).replace("-dynrng 5", "-dynrng 5 -dnorm 30");
    QTest::newRow("each file's loudness measured, whatever the list holds")
        << With([](auto& s) { s.MeasureLoudness = true; s.DialogNormalization = 5; })
        << QString(DefaultSwitches).replace("-dynrng 5", "-dynrng 5 -dnorm auto");
    QTest::newRow("audio coding 3/2")
        << With([](auto& s) { s.AudioCodingMode = 7; })
        << QString(DefaultSwitches).replace(" -readtoeof", " -acmod 7 -readtoeof");
    QTest::newRow("audio coding 1+1")
        << With([](auto& s) { s.AudioCodingMode = 0; })
        << QString(DefaultSwitches).replace(" -readtoeof", " -acmod 0 -readtoeof");
    QTest::newRow("fast bit allocation")
        << With([](auto& s) { s.BitAllocation = 1; })
        << QString(DefaultSwitches).replace(" -readtoeof", " -fba 1 -readtoeof");
    QTest::newRow("read to end off")
        << With([](auto& s) { s.ReadToEof = false; }) << QString(DefaultSwitches).remove(" -readtoeof 1");
    QTest::newRow("threads 0 writes nothing") << With([](auto& s) { s.Threads = "0"; }) << DefaultSwitches;
    QTest::newRow("threads 4")
        << With([](auto& s) { s.Threads = "4"; })
        << QString(DefaultSwitches).replace(" -m 1", " -threads 4 -m 1");
    QTest::newRow("threads 1.5")
        << With([](auto& s) { s.Threads = "1.5"; })
        << QString(DefaultSwitches).replace(" -m 1", " -threads 1.5 -m 1");
    QTest::newRow("threads 00")
        << With([](auto& s) { s.Threads = "00"; })
        << QString(DefaultSwitches).replace(" -m 1", " -threads 00 -m 1");
    QTest::newRow("threads blank 0")
        << With([](auto& s) { s.Threads = " 0"; })
        << QString(DefaultSwitches).replace(" -m 1", " -threads  0 -m 1");
    QTest::newRow("threads emptied")
        << With([](auto& s) { s.Threads = ""; })
        << QString(DefaultSwitches).replace(" -m 1", " -threads  -m 1");
    QTest::newRow("bandwidth -1 writes nothing") << With([](auto& s) { s.BandwidthCode = "-1"; }) << DefaultSwitches;
    QTest::newRow("bandwidth -01 reads as -1") << With([](auto& s) { s.BandwidthCode = "-01"; }) << DefaultSwitches;
    QTest::newRow("bandwidth 60")
        << With([](auto& s) { s.BandwidthCode = "60"; })
        << QString(DefaultSwitches).replace(" -m 1", " -w 60 -m 1");
    QTest::newRow("bandwidth -2")
        << With([](auto& s) { s.BandwidthCode = "-2"; })
        << QString(DefaultSwitches).replace(" -m 1", " -w -2 -m 1");
    QTest::newRow("bandwidth emptied")
        << With([](auto& s) { s.BandwidthCode = ""; })
        << QString(DefaultSwitches).replace(" -m 1", " -w  -m 1");
    QTest::newRow("bandwidth text that does not read")
        << With([](auto& s) { s.BandwidthCode = "abc"; })
        << QString(DefaultSwitches).replace(" -m 1", " -w abc -m 1");
    QTest::newRow("bandwidth hex $3C")
        << With([](auto& s) { s.BandwidthCode = "$3C"; })
        << QString(DefaultSwitches).replace(" -m 1", " -w $3C -m 1");
    QTest::newRow("rematrixing independent")
        << With([](auto& s) { s.Rematrixing = 0; }) << QString(DefaultSwitches).replace(" -m 1", " -m 0");
    QTest::newRow("last items of every level list")
        << With([](auto& s) {
               s.StereoDownmix = 2; s.DolbySurroundMode = 2; s.CenterMixLevel = 2; s.LtRtCenterMixLevel = 7;
               s.LoRoCenterMixLevel = 7; s.SurroundMixLevel = 2; s.LtRtSurroundMixLevel = 7;
               s.LoRoSurroundMixLevel = 7; s.SurroundExMode = 2; s.HeadphoneMode = 2; s.AdConverterType = 1;
           })
        << QStringLiteral(" -b 384 -dynrng 5 -dmixmod 2 -dsur 2 -cmix 2 -ltrtcmix 7 -lorocmix 7 -smix 2"
                          " -ltrtsmix 7 -lorosmix 7 -readtoeof 1 -m 1 -dsurexmod 2 -dheadphon 2 -adconvtyp 1");
    QTest::newRow("everything on")
        << With([](auto& s) {
               s.BandwidthFilter = s.LfeLowPassFilter = s.DcHighPassFilter = s.UseLfeChannel = true;
               s.ExtendedBsi1 = s.ExtendedBsi2 = true;
               s.AudioCodingMode = 7; s.BitAllocation = 1; s.Threads = "2"; s.BandwidthCode = "30";
               s.BlockSwitching = 1;
           })
        << QStringLiteral(" -b 384 -dynrng 5 -dmixmod 0 -dsur 0 -cmix 0 -ltrtcmix 4 -lorocmix 4 -smix 0"
                          " -ltrtsmix 4 -lorosmix 4 -bwfilter 1 -lfefilter 1 -dcfilter 1 -lfe 1 -acmod 7 -fba 1"
                          " -readtoeof 1 -threads 2 -xbsi1 1 -xbsi2 1 -w 30 -s 1 -m 1 -dsurexmod 0 -dheadphon 0"
                          " -adconvtyp 0");
    QTest::newRow("index out of range writes nothing")
        << With([](auto& s) { s.DrcProfile = 6; s.Rematrixing = -1; })
        << QString(DefaultSwitches).remove(" -dynrng 5").remove(" -m 1");
}

void TestCommandLine::switches()
{
    QFETCH(EncoderSettings, settings);
    QFETCH(QString, expected);
    const EncoderCommandLine command = ComposeCommandLine(settings, Encoder);
    QCOMPARE(command.Text, QLatin1Char('"') + Encoder + QLatin1Char('"') + expected);
}

// The argument list is the text split at its switch boundaries, with every value one argument.
void TestCommandLine::argumentsMatchText()
{
    QFETCH(EncoderSettings, settings);
    const EncoderCommandLine command = ComposeCommandLine(settings, Encoder);
    QCOMPARE(command.Program, Encoder);
    QCOMPARE(command.Arguments.size() % 2, 0);
    QString rebuilt = QLatin1Char('"') + Encoder + QLatin1Char('"');
    for (qsizetype i = 0; i < command.Arguments.size(); i += 2) {
        QVERIFY2(command.Arguments[i].startsWith('-'), qPrintable(command.Arguments[i]));
        rebuilt += QLatin1Char(' ') + command.Arguments[i] + QLatin1Char(' ') + command.Arguments[i + 1];
    }
    QCOMPARE(rebuilt, command.Text);
}

void TestCommandLine::rebuildStartsAfresh()
{
    const EncoderSettings settings;
    EncoderCommandLine first = ComposeCommandLine(settings, Encoder);
    AppendFileTail(first, "/in/a.wav", "/out/a.ac3");
    const EncoderCommandLine second = ComposeCommandLine(settings, Encoder);
    QCOMPARE(second.Text, QLatin1Char('"') + Encoder + QLatin1Char('"') + DefaultSwitches);
}

void TestCommandLine::tailQuotesPathsAndAddsTwoArguments()
{
    EncoderCommandLine command = ComposeCommandLine(EncoderSettings{}, Encoder);
    const qsizetype before = command.Arguments.size();
    const QString input = QString::fromUtf8("/in/-песня \"1\"; $(x).wav");
    const QString output = QStringLiteral("-out/a\nb.ac3");
    AppendFileTail(command, input, output);
    QVERIFY(command.Text.endsWith(QStringLiteral(" \"") + input + QStringLiteral("\" \"") + output + QLatin1Char('"')));
    QCOMPARE(command.Arguments.size(), before + 2);
    QCOMPARE(command.Arguments[before], input);
    QCOMPARE(command.Arguments[before + 1], output);
}

void TestCommandLine::encoderPath()
{
    QCOMPARE(EncoderPathIn("/usr/lib/zarvo/"), QStringLiteral("/usr/lib/zarvo/zarvo.exe"));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
