#pragma once
#include "media/hintproblem.h"

#include <QString>

#include <optional>

// The list's hint for a file that is not WAV: what libavformat finds in its header and
// stream information (the audio is never decoded).

struct MediaFacts {
    QString container;     // "Matroska / WebM"
    QString codec;         // "FLAC (Free Lossless Audio Codec)"
    int channels = 0;
    QString layout;        // "5.1(side)", empty when the file names none
    int sampleRate = 0;
    int bitsPerSample = 0; // 0 for codecs without a sample size (MP3, AAC, ...)
    double seconds = -1;   // negative when the file does not say
    int audioStreams = 0;
};

// The lines of the hint, joined by "\r\n" as the WAV hint's are.
QString MediaInfoText(const MediaFacts& facts);

// Reads the file's header and stream information through the media library, which is loaded
// the first time; nothing when it cannot be read or holds no audio, and `problem` says why.
// Only a regular file is opened.
std::optional<MediaFacts> ReadMediaFacts(const QString& fileName, THintProblemFacts* problem = nullptr);

// The hint for a file, or an empty text.
QString MediaInfoHint(const QString& fileName);
