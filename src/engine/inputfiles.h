#pragma once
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

// The files a folder scan, a drop or the command line add: .wav and media files alike.
// The input files in a folder and in its sub-folders, in the order a sorted tree shows them:
// each folder's entries by name (numbers by value, letter case ignored), a sub-folder's files
// where the sub-folder's name falls. Hidden entries and links to folders are not entered.
QStringList InputFilesInFolder(const QString& folder);

// Each existing folder gives its input files (above); any other name is kept when it has an
// input extension, whether or not it exists. Trailing separators are dropped; the order is kept.
QStringList InputFilesFromNames(const QStringList& names);
