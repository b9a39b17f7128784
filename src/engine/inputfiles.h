#pragma once
#include "engine/inputentry.h"

#include <QString>
#include <QStringList>

// What a drop or the program's command line adds to the input list.

// True when the name's extension is ".wav" in any letter case.
bool HasWavExtension(const QString& name);

// The extensions of the audio and video files the encoder reads besides WAV ("flac", "mkv", ...),
// lower case, without the dot.
const QStringList& MediaExtensions();

// True for ".wav" and every media extension, in any letter case: what the list takes.
bool HasInputExtension(const QString& name);

// The names a folder scan, a drop or the command line passed over, by why, so that none goes
// unmentioned. Hidden entries of a folder are not counted.
struct SkippedNames
{
    int notAudio = 0;   // a kind the encoder does not read (.txt, .jpg, no extension, ...)
    int ac3 = 0;        // already AC-3, as the batch's own outputs are
    int notRegular = 0; // a pipe, device or socket: opening it could wait for ever
    int missing = 0;    // nothing of that name
    int notLocal = 0;   // a dropped address of another computer

    int Total() const { return notAudio + ac3 + notRegular + missing + notLocal; }
    SkippedNames& operator+=(const SkippedNames& other);
    bool operator==(const SkippedNames&) const = default;
};

// "2 files skipped: not audio", "3 files skipped: not audio (2), not found (1)"; empty when
// nothing was skipped.
QString SkippedNamesLine(const SkippedNames& skipped);

// The files a folder scan, a drop or the command line add: regular .wav and media files alike.
// The input files in a folder and in its sub-folders, in the order a sorted tree shows them:
// each folder's entries by name (numbers by value, letter case ignored), a sub-folder's files
// where the sub-folder's name falls. Hidden entries and links to folders are not entered.
QStringList InputFilesInFolder(const QString& folder, SkippedNames* skipped = nullptr);

struct FoundInputs
{
    QList<TInputEntry> entries;
    SkippedNames skipped;
};

// Each existing folder gives its input files (above); any other name is kept when it is a
// regular file (or a link to one) with an input extension, as an entry of its own. Trailing
// separators are dropped; the order is kept. A folder given alone is the base of its files;
// folders given together keep their own names below their parents, so that albums given side
// by side stay apart.
FoundInputs InputFilesFromNames(const QStringList& names);
