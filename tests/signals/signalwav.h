#pragma once
// Test signals written as WAV files (32-bit float, the channel mask of 5.1 for six channels).

#include "testsignals.h"

#include <QString>

bool WriteSignalWav(const QString& path, const testsignals::Audio& audio);
