#include "engine/settingsstore.h"

#include "util/intread.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <optional>
#include <sys/stat.h>

namespace {

struct PickField
{
    const char* key;
    const char* control;
    int EncoderSettings::*field;
};

struct FlagField
{
    const char* key;
    bool EncoderSettings::*field;
};

// A text field's value counts when it reads as a whole number within the field's range.
struct TextField
{
    const char* key;
    QString EncoderSettings::*field;
    int min;
    int max;
};

const PickField PickFields[] = {
    {"CbrBitrate", "cbCBR", &EncoderSettings::CbrBitrate},
    {"DrcProfile", "cbDRC", &EncoderSettings::DrcProfile},
    {"DialogNormalization", "cbDiagNorm", &EncoderSettings::DialogNormalization},
    {"StereoDownmix", "cbStereoDown", &EncoderSettings::StereoDownmix},
    {"DolbySurroundMode", "cbDolbySur", &EncoderSettings::DolbySurroundMode},
    {"CenterMixLevel", "cbCenterMix1", &EncoderSettings::CenterMixLevel},
    {"LtRtCenterMixLevel", "cbCenterMix2", &EncoderSettings::LtRtCenterMixLevel},
    {"LoRoCenterMixLevel", "cbCenterMix3", &EncoderSettings::LoRoCenterMixLevel},
    {"SurroundMixLevel", "cbSurroundMix1", &EncoderSettings::SurroundMixLevel},
    {"LtRtSurroundMixLevel", "cbSurroundMix2", &EncoderSettings::LtRtSurroundMixLevel},
    {"LoRoSurroundMixLevel", "cbSurroundMix3", &EncoderSettings::LoRoSurroundMixLevel},
    {"AudioCodingMode", "cbAudioCoding", &EncoderSettings::AudioCodingMode},
    {"BitAllocation", "cbBitsAlloc", &EncoderSettings::BitAllocation},
    {"BlockSwitching", "cbBlockSwitch", &EncoderSettings::BlockSwitching},
    {"Rematrixing", "cbReMatrix", &EncoderSettings::Rematrixing},
    {"SurroundExMode", "cbEXMode", &EncoderSettings::SurroundExMode},
    {"HeadphoneMode", "cbHeadPhone", &EncoderSettings::HeadphoneMode},
    {"AdConverterType", "cbConverter", &EncoderSettings::AdConverterType},
};

const FlagField FlagFields[] = {
    {"BandwidthFilter", &EncoderSettings::BandwidthFilter},
    {"LfeLowPassFilter", &EncoderSettings::LfeLowPassFilter},
    {"DcHighPassFilter", &EncoderSettings::DcHighPassFilter},
    {"UseLfeChannel", &EncoderSettings::UseLfeChannel},
    {"ReadToEof", &EncoderSettings::ReadToEof},
    {"ExtendedBsi1", &EncoderSettings::ExtendedBsi1},
    {"ExtendedBsi2", &EncoderSettings::ExtendedBsi2},
    {"MeasureLoudness", &EncoderSettings::MeasureLoudness},
    {"RateByChannels", &EncoderSettings::RateByChannels},
};

const TextField TextFields[] = {
    {"VbrQuality", &EncoderSettings::VbrQuality, VbrMin, VbrMax},
    {"Threads", &EncoderSettings::Threads, ThreadsMin, ThreadsMax},
    {"BandwidthCode", &EncoderSettings::BandwidthCode, BandwidthMin, BandwidthMax},
};

QString OptionKey(const char* key)
{
    return QStringLiteral("Options/") + QLatin1String(key);
}

// Only a value written as plain text counts; anything else QSettings turned into another
// type (a list, a byte array, a number) was not written by us.
bool ReadText(const QSettings& s, const QString& key, QString* out)
{
    const QVariant v = s.value(key);
    if (v.typeId() != QMetaType::QString)
        return false;
    *out = v.toString();
    return true;
}

void ReadIndex(const QSettings& s, const PickField& f, EncoderSettings& options)
{
    QString text;
    if (!ReadText(s, OptionKey(f.key), &text))
        return;
    bool ok = false;
    const int index = text.toInt(&ok);
    if (ok && index >= 0 && index < PickListItems(f.control).size())
        options.*f.field = index;
}

void ReadNumberText(const QSettings& s, const TextField& f, EncoderSettings& options)
{
    QString text;
    if (!ReadText(s, OptionKey(f.key), &text))
        return;
    const std::optional<qint32> value = ReadInteger(QStringView(text));
    if (value && *value >= f.min && *value <= f.max)
        options.*f.field = text;
}

// What stat finds at the path, links followed; nullopt when there is nothing. Checked before
// QSettings opens it: a FIFO would hold the window, a device would take what is written.
std::optional<mode_t> EntryType(const QString& path)
{
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info.st_mode & S_IFMT;
}

void ReadFlag(const QSettings& s, const FlagField& f, EncoderSettings& options)
{
    QString text;
    if (!ReadText(s, OptionKey(f.key), &text))
        return;
    if (text == u"true")
        options.*f.field = true;
    else if (text == u"false")
        options.*f.field = false;
}

} // namespace

TSettingsStore::TSettingsStore(QString filePath)
    : m_path(std::move(filePath))
{
}

QString TSettingsStore::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/zarvogui/zarvogui.conf");
}

TRememberedState TSettingsStore::Load() const
{
    TRememberedState state;
    if (EntryType(m_path) != S_IFREG)
        return state;
    const QSettings s(m_path, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return state;

    EncoderSettings& o = state.options;
    QString text;
    if (ReadText(s, OptionKey("RateMode"), &text)) {
        if (text == u"CBR")
            o.RateMode = TRateMode::Cbr;
        else if (text == u"VBR")
            o.RateMode = TRateMode::Vbr;
    }
    for (const PickField& f : PickFields)
        ReadIndex(s, f, o);
    for (const FlagField& f : FlagFields)
        ReadFlag(s, f, o);
    for (const TextField& f : TextFields)
        ReadNumberText(s, f, o);
    if (ReadText(s, OptionKey("Target"), &text))
        state.target = TargetFromKey(text).value_or(TTarget::AsSet);
    if (ReadText(s, OptionKey("Output"), &text))
        state.outputForm = OutputFormFromKey(text).value_or(TOutputForm::Ac3File);

    ReadText(s, QStringLiteral("Folders/Output"), &state.outputFolder);
    if (ReadText(s, QStringLiteral("Folders/OutputFollowsFiles"), &text))
        state.outputFollowsFiles = text == u"true";
    ReadText(s, QStringLiteral("Folders/Add"), &state.addFolder);
    if (ReadText(s, QStringLiteral("Folders/Browse"), &text))
        state.browseFolder = text.toLocal8Bit();
    const QVariant geometry = s.value(QStringLiteral("Window/Geometry"));
    if (geometry.typeId() == QMetaType::QByteArray)
        state.windowGeometry = geometry.toByteArray();
    return state;
}

bool TSettingsStore::Save(const TRememberedState& state) const
{
    if (const std::optional<mode_t> type = EntryType(m_path); type && *type != S_IFREG)
        return false;
    {
        // A damaged file is replaced, not merged into; one we may not read is left alone.
        const QSettings old(m_path, QSettings::IniFormat);
        if (old.status() == QSettings::FormatError)
            QFile::remove(m_path);
    }
    QSettings s(m_path, QSettings::IniFormat);
    s.clear();
    const EncoderSettings& o = state.options;
    s.setValue(OptionKey("RateMode"), o.RateMode == TRateMode::Cbr ? QStringLiteral("CBR") : QStringLiteral("VBR"));
    for (const PickField& f : PickFields)
        s.setValue(OptionKey(f.key), QString::number(o.*f.field));
    for (const FlagField& f : FlagFields)
        s.setValue(OptionKey(f.key), o.*f.field ? QStringLiteral("true") : QStringLiteral("false"));
    for (const TextField& f : TextFields)
        s.setValue(OptionKey(f.key), o.*f.field);
    s.setValue(OptionKey("Target"), TargetKey(state.target));
    s.setValue(OptionKey("Output"), OutputFormKey(state.outputForm));
    s.setValue(QStringLiteral("Folders/Output"), state.outputFolder);
    s.setValue(QStringLiteral("Folders/OutputFollowsFiles"),
               state.outputFollowsFiles ? QStringLiteral("true") : QStringLiteral("false"));
    s.setValue(QStringLiteral("Folders/Add"), state.addFolder);
    s.setValue(QStringLiteral("Folders/Browse"), QString::fromLocal8Bit(state.browseFolder));
    if (!state.windowGeometry.isEmpty())
        s.setValue(QStringLiteral("Window/Geometry"), state.windowGeometry);
    s.sync();
    return s.status() == QSettings::NoError;
}
