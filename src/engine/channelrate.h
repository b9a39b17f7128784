#pragma once
#include "engine/encodersettings.h"

#include <QString>
#include <optional>

// The bit rate chosen from a file's channels, for a batch of voice memos, music and films alike.

// Mono 96, stereo 192, three or four channels 320, five or six 448 kbit/s; more channels are
// folded to 5.1 and get 448 too. Nothing for an unknown count (0 or less).
std::optional<int> KbpsForChannels(int channels);

// The settings one file is encoded with: with the rate by channels on, a constant bit rate and
// the file's channels known, the rate list's item of that rate; else the settings as they are.
// A variable bit rate (-q) is left alone: the option picks constant rates only.
EncoderSettings SettingsForChannels(const EncoderSettings& settings, std::optional<int> channels);

// The line the hint, the entry's tooltip and the closing message's details give for the file
// ("Bit rate by channels: 192 kbit/s for 2 channels"); empty when the option does not apply.
// `channels` 0 means the file was read and told none: the list's rate is used, and it says so.
QString ChannelRateLine(const EncoderSettings& settings, std::optional<int> channels);
