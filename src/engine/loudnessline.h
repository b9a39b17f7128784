#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// The encoder's "loudness: -18.3 LKFS, dialogue level 18" line (with -dnorm auto): what
// follows the prefix, or nothing for any other line.
std::optional<QString> LoudnessFromLine(const QByteArray& line);
