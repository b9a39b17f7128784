#pragma once
#include "engine/commandline.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the encoded files are for. A disc format takes AC-3 at 48 kHz only, at a constant bit
// rate up to its own limit; "as set" leaves the command line exactly as the options make it.
enum class TTarget { AsSet, DvdVideo, BluRay };

struct TTargetRules
{
    int sampleRate = 48000;
    int maxKbps = 448;
};

// The disc's rules; none for AsSet.
std::optional<TTargetRules> RulesOf(TTarget target);

// The target's name as the closing message and the window's title show it ("DVD-Video").
QString TargetName(TTarget target);

// The target as the settings file keeps it ("as-set", "dvd-video", "blu-ray"), and back.
QString TargetKey(TTarget target);
std::optional<TTarget> TargetFromKey(const QString& key);

struct TTargetedSwitches
{
    QStringList switches;
    QString note; // what was lowered or replaced, for the closing message; empty when nothing was
};

// The switches (names and values, as ComposeCommandLine lists them) a run is started with for
// the target: "-rate" with the disc's rate appended, a "-b" above the disc's limit lowered to
// it, a "-q" (variable frame sizes) replaced by "-b" at the limit. AsSet changes nothing.
TTargetedSwitches SwitchesForTarget(TTarget target, const QStringList& switches);

// The same on a composed command before its file tail is appended; its text follows the new
// switches. Gives the note.
QString ApplyTarget(TTarget target, EncoderCommandLine& command);

// The hint's line when a file's sampling rate differs from the target's
// ("DVD-Video: 44 100 Hz → 48 000 Hz"); empty for AsSet or a file already at the target's rate.
QString TargetRateChange(TTarget target, quint32 fileRate);
