#include "engine/commandline.h"

#include "util/intread.h"

namespace {

class Composer
{
public:
    explicit Composer(EncoderCommandLine& command) : m_command(command) {}

    void Switch(const char* name, const QString& value)
    {
        const QString option = QLatin1Char('-') + QLatin1String(name);
        m_command.Text += QLatin1Char(' ') + option + QLatin1Char(' ') + value;
        m_command.Arguments << option << value;
    }

    // Writes "-name i" when index i lies within 0..last; nothing otherwise.
    void IndexSwitch(const char* name, int index, int last)
    {
        if (index >= 0 && index <= last)
            Switch(name, QString::number(index));
    }

    void FlagSwitch(const char* name, bool on)
    {
        if (on)
            Switch(name, QStringLiteral("1"));
    }

private:
    EncoderCommandLine& m_command;
};

QString ItemText(const char* control, int index)
{
    return PickListItems(control).value(index);
}

} // namespace

QString EncoderPathIn(const QString& folder)
{
    return folder + QLatin1String(EncoderFileName);
}

EncoderCommandLine ComposeCommandLine(const EncoderSettings& s, const QString& encoderPath)
{
    EncoderCommandLine command;
    command.Program = encoderPath;
    command.Text = QLatin1Char('"') + encoderPath + QLatin1Char('"');
    Composer c(command);

    if (s.RateMode == TRateMode::Cbr)
        c.Switch("b", ItemText("cbCBR", s.CbrBitrate));
    else
        c.Switch("q", s.VbrQuality);
    c.IndexSwitch("dynrng", s.DrcProfile, 5);
    if (s.MeasureLoudness)
        c.Switch("dnorm", QStringLiteral("auto"));
    else if (s.DialogNormalization != 31)
        c.Switch("dnorm", ItemText("cbDiagNorm", s.DialogNormalization));
    c.IndexSwitch("dmixmod", s.StereoDownmix, 2);
    c.IndexSwitch("dsur", s.DolbySurroundMode, 2);
    c.IndexSwitch("cmix", s.CenterMixLevel, 2);
    c.IndexSwitch("ltrtcmix", s.LtRtCenterMixLevel, 7);
    c.IndexSwitch("lorocmix", s.LoRoCenterMixLevel, 7);
    c.IndexSwitch("smix", s.SurroundMixLevel, 2);
    c.IndexSwitch("ltrtsmix", s.LtRtSurroundMixLevel, 7);
    c.IndexSwitch("lorosmix", s.LoRoSurroundMixLevel, 7);
    c.FlagSwitch("bwfilter", s.BandwidthFilter);
    c.FlagSwitch("lfefilter", s.LfeLowPassFilter);
    c.FlagSwitch("dcfilter", s.DcHighPassFilter);
    c.FlagSwitch("lfe", s.UseLfeChannel);
    c.IndexSwitch("acmod", s.AudioCodingMode, 7);
    c.FlagSwitch("fba", s.BitAllocation != 0);
    c.FlagSwitch("readtoeof", s.ReadToEof);
    if (s.Threads != QLatin1String("0"))
        c.Switch("threads", s.Threads);
    c.FlagSwitch("xbsi1", s.ExtendedBsi1);
    c.FlagSwitch("xbsi2", s.ExtendedBsi2);
    // The test reads the text as a number, but what is written is the text itself.
    if (ReadInteger(QStringView(s.BandwidthCode)).value_or(BandwidthMin) != -1)
        c.Switch("w", s.BandwidthCode);
    c.FlagSwitch("s", s.BlockSwitching != 0);
    c.IndexSwitch("m", s.Rematrixing, 1);
    c.IndexSwitch("dsurexmod", s.SurroundExMode, 2);
    c.IndexSwitch("dheadphon", s.HeadphoneMode, 2);
    c.IndexSwitch("adconvtyp", s.AdConverterType, 1);
    return command;
}

void AppendSwitches(EncoderCommandLine& command, const QStringList& switches)
{
    for (const QString& argument : switches)
        command.Text += QLatin1Char(' ') + argument;
    command.Arguments << switches;
}

void AppendFileTail(EncoderCommandLine& command, const QString& inputPath, const QString& outputPath)
{
    command.Text += QStringLiteral(" \"") + inputPath + QStringLiteral("\" \"") + outputPath + QLatin1Char('"');
    command.Arguments << inputPath << outputPath;
}
