#include "engine/target.h"

#include <QCoreApplication>

#include <array>

namespace {

struct TargetEntry
{
    TTarget target;
    const char* key;
    const char* name;
};

constexpr std::array<TargetEntry, 3> Targets = {{
    {TTarget::AsSet, "as-set", ""},
    {TTarget::DvdVideo, "dvd-video", "DVD-Video"},
    {TTarget::BluRay, "blu-ray", "Blu-ray"},
}};

const TargetEntry& EntryOf(TTarget target)
{
    for (const TargetEntry& entry : Targets)
        if (entry.target == target)
            return entry;
    return Targets.front();
}

} // namespace

std::optional<TTargetRules> RulesOf(TTarget target)
{
    switch (target) {
    case TTarget::AsSet: return std::nullopt;
    case TTarget::DvdVideo: return TTargetRules{48000, 448};
    case TTarget::BluRay: return TTargetRules{48000, 640};
    }
    return std::nullopt;
}

QString TargetName(TTarget target)
{
    return QString::fromLatin1(EntryOf(target).name);
}

QString TargetKey(TTarget target)
{
    return QString::fromLatin1(EntryOf(target).key);
}

std::optional<TTarget> TargetFromKey(const QString& key)
{
    for (const TargetEntry& entry : Targets)
        if (key == QLatin1String(entry.key))
            return entry.target;
    return std::nullopt;
}

TTargetedSwitches SwitchesForTarget(TTarget target, const QStringList& switches)
{
    TTargetedSwitches result{switches, QString()};
    const std::optional<TTargetRules> rules = RulesOf(target);
    if (!rules)
        return result;
    const QString limit = QString::number(rules->maxKbps);
    QStringList& s = result.switches;
    for (qsizetype i = 0; i + 1 < s.size(); i += 2) {
        if (s[i] == QLatin1String("-b")) {
            bool number = false;
            const int kbps = s[i + 1].toInt(&number);
            if (number && kbps > rules->maxKbps) {
                result.note = QCoreApplication::translate("TTarget", "%1 takes at most %2 kbit/s: encoded at %2 kbit/s, not %3.")
                                  .arg(TargetName(target), limit, s[i + 1]);
                s[i + 1] = limit;
            }
        } else if (s[i] == QLatin1String("-q")) {
            result.note = QCoreApplication::translate("TTarget", "%1 takes a constant bit rate: encoded at %2 kbit/s, "
                                                                "not at variable bit rate (-q %3).")
                              .arg(TargetName(target), limit, s[i + 1]);
            s[i] = QStringLiteral("-b");
            s[i + 1] = limit;
        }
    }
    s << QStringLiteral("-rate") << QString::number(rules->sampleRate);
    return result;
}

QString ApplyTarget(TTarget target, EncoderCommandLine& command)
{
    if (!RulesOf(target))
        return QString();
    TTargetedSwitches targeted = SwitchesForTarget(target, command.Arguments);
    // The composer's own form: the quoted encoder path, then each name and value after a blank.
    command.Text = QLatin1Char('"') + command.Program + QLatin1Char('"');
    for (const QString& argument : targeted.switches)
        command.Text += QLatin1Char(' ') + argument;
    command.Arguments = std::move(targeted.switches);
    return targeted.note;
}

QString TargetRateChange(TTarget target, quint32 fileRate)
{
    const std::optional<TTargetRules> rules = RulesOf(target);
    if (!rules || fileRate == quint32(rules->sampleRate))
        return QString();
    return QCoreApplication::translate("TTarget", "%1: %2 Hz → %3 Hz")
        .arg(TargetName(target))
        .arg(fileRate)
        .arg(rules->sampleRate);
}
