#pragma once
#include <QString>

// Where the encoder writes the output of list entry `job` (0-based): the output folder text
// followed directly by the input's name with ".ac3". When a file of that path exists,
// " - N" (N = job + 1) goes before ".ac3", once: the new path is not tested again.
QString OutputPathFor(const QString& outputFolder, const QString& inputPath, qint32 job);
