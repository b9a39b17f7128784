#pragma once
#include <QString>

class TWAVfile;

// "0" before a single digit: 7 gives "07", 42 gives "42".
QString TwoDigits(quint32 value);

// h:mm:ss within one day, whole days dropped; "00:mm:ss" below one hour (205 gives "00:03:25").
QString FormatDuration(qint32 seconds);

// The four lines of a valid header joined by "\r\n": channels, bit rate, sampling rate and
// playing time rounded to whole seconds, half a second rounding up. Under a translation the
// lines are worded afresh ("Channels: 1", "Hz") and the sample size in bits joins them.
QString FileInfoText(const TWAVfile& wavInfo);

// Reads the file's header into wavInfo and gives its four lines, or an empty text when the
// file cannot be read or is no valid WAV file.
QString FileInfoHint(TWAVfile& wavInfo, const QString& fileName);
