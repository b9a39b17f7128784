#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// The encoder's "loudness: -18.3 LKFS, dialogue level 18" line (with -dnorm auto) in the
// window's words, translated: "-18.3 LKFS, dialogue level 18", "silent, dialogue level 31",
// and for the two channels of 1+1 both, the second after "; second channel ". A reading the
// window does not know is kept as the encoder wrote it. Nothing for any other line.
std::optional<QString> LoudnessFromLine(const QByteArray& line);
