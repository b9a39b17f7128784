#pragma once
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
// gives, before any " - N".
QString PlainOutputPathFor(const QString& folderText, const QString& inputPath, const QString& extension = QStringLiteral(".ac3"));

// Where the encoder writes the output of list entry `job` (0-based): the input's name with
// ".ac3" in the folder that OutputFolderFor gives; when a file of that path exists, " - N"
// goes before ".ac3", N counting up from job + 1 to the first free name. So a film written
// beside itself under its own name (an input "film.mkv" in the output folder) never takes the
// input's place: the input is a file that exists.
QString OutputPathFor(const QString& folderText, const QString& inputPath, qint32 job,
                      const QString& extension = QStringLiteral(".ac3"));
