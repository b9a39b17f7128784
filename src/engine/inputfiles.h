#pragma once
#include <QString>
#include <QStringList>

// What a drop or the program's command line adds to the input list.

// True when the name's extension is ".wav" in any letter case.
bool HasWavExtension(const QString& name);

// The .wav files in a folder and in its sub-folders, in the order a sorted tree shows them:
// each folder's entries by name (numbers by value, letter case ignored), a sub-folder's files
// where the sub-folder's name falls. Hidden entries and links to folders are not entered.
QStringList WavFilesInFolder(const QString& folder);

// Each existing folder gives its .wav files (above); any other name is kept when it ends in
// .wav, whether or not it exists. Trailing separators are dropped; the order is kept.
QStringList WavFilesFromNames(const QStringList& names);
