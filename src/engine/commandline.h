#pragma once
#include "engine/encodersettings.h"

#include <QString>
#include <QStringList>

// The encoder's command, both as the one text the user and the error messages see and as the
// argument list the encoder is really started from (never re-split, never through a shell).
struct EncoderCommandLine
{
    QString Text;
    QString Program;
    QStringList Arguments;
};

inline constexpr auto EncoderFileName = "zarvo.exe";

// The encoder's path: the given folder (ending in '/') followed by "zarvo.exe".
QString EncoderPathIn(const QString& folder);

// The quoted encoder path and the switches of the settings, in their fixed order.
EncoderCommandLine ComposeCommandLine(const EncoderSettings& settings, const QString& encoderPath);

// Appends switches (names and values, in pairs) after those the options gave.
void AppendSwitches(EncoderCommandLine& command, const QStringList& switches);

// Appends the quoted input and output paths (and the two matching arguments).
void AppendFileTail(EncoderCommandLine& command, const QString& inputPath, const QString& outputPath);
