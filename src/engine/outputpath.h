#pragma once
#include "engine/inputentry.h"

#include <QString>
#include <functional>

// The folder an input's output goes to, from the output folder text: the text with one
// trailing '/', so that a folder typed without it is still a folder (a text that names no
// folder then fails in the encoder, which says why); an empty text means the input's own folder.
QString OutputFolderFor(const QString& folderText, const QString& inputPath);

// The path itself when nothing takes it; else, before its extension, " - N" with the first
// number from firstNumber up that gives a path nothing takes. The encoder never replaces a
// file, so a list run again into the same folder still gets new files.
QString FreeOutputPath(const QString& path, qint64 firstNumber, const std::function<bool(const QString&)>& taken);

// The input's name with ".ac3" (or the extension given) in the folder that OutputFolderFor
// gives, before any " - N". An entry listed from a folder keeps its place in that folder's
// tree below the output folder ("OUT/A/Disc 1/01 Intro.ac3", "OUT/A/film.mkv"); with an
// empty text each output lies beside its input.
QString PlainOutputPathFor(const QString& folderText, const TInputEntry& entry,
                           const QString& extension = QStringLiteral(".ac3"));
QString PlainOutputPathFor(const QString& folderText, const QString& inputPath,
                           const QString& extension = QStringLiteral(".ac3"));

// Where the encoder writes the output of list entry `job` (0-based): the path above; when a
// file of that path exists, " - N" goes before the extension, N counting up from job + 1 to
// the first free name in that same folder. So a film written beside itself under its own name
// (an input "film.mkv" in the output folder or its tree's sub-folder) never takes the input's
// place: the input is a file that exists.
QString OutputPathFor(const QString& folderText, const TInputEntry& entry, qint32 job,
                      const QString& extension = QStringLiteral(".ac3"));
QString OutputPathFor(const QString& folderText, const QString& inputPath, qint32 job,
                      const QString& extension = QStringLiteral(".ac3"));

// Makes the folder the output path lies in, with the folders above it, when it is not there;
// empty when it is there then, else why not ("Cannot create the folder OUT/A/: ...").
QString MakeOutputFolderFor(const QString& outputPath);
