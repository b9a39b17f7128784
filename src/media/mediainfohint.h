#pragma once
#include "media/hintproblem.h"

#include <QString>

#include <optional>
#include <vector>

// The list's hint for a file that is not WAV: what libavformat finds in its header and
// stream information (the audio is never decoded).

// One audio stream of a file, numbered as the encoder's -track takes it.
struct AudioStreamFacts {
    int index = 0;         // the stream's number among all of the file's streams
    QString language;      // "fra"; empty when the file does not say
    QString title;         // "Commentary"; empty when the file does not say
    QString codec;         // "AAC (Advanced Audio Coding)"
    int channels = 0;
    QString layout;        // "stereo", empty when the file names none
    int sampleRate = 0;
    int bitsPerSample = 0; // 0 for codecs without a sample size (MP3, AAC, ...)

    bool operator==(const AudioStreamFacts&) const = default;
};

struct MediaFacts {
    QString container;     // "Matroska / WebM"
    // The stream that is encoded (see encodedStream):
    QString codec;         // "FLAC (Free Lossless Audio Codec)"
    int channels = 0;
    QString layout;        // "5.1(side)", empty when the file names none
    int sampleRate = 0;
    int bitsPerSample = 0; // 0 for codecs without a sample size (MP3, AAC, ...)
    double seconds = -1;   // negative when the file does not say
    int audioStreams = 0;
    bool video = false;    // a picture stream other than a cover picture: the file is a film
    std::vector<AudioStreamFacts> streams; // every audio stream, in the file's order
    int mainStream = -1;    // the one the encoder takes when no -track is given
    int encodedStream = -1; // the one the fields above describe: the main one unless chosen
};

// The same facts described for another of the file's audio streams (`index` as -track takes
// it): the stream's fields above and `encodedStream`. Unchanged for an index that is none of them.
MediaFacts ForTrack(const MediaFacts& facts, int index);
// The stream of that number, or nothing.
const AudioStreamFacts* FindStream(const MediaFacts& facts, int index);

// One stream as the hint and the Audio track menu list it: "2: fra, “Commentary”, AAC
// (Advanced Audio Coding), channels: 2 (stereo), 44100 Hz".
QString AudioStreamText(const AudioStreamFacts& stream);

// The lines of the hint, joined by "\r\n" as the WAV hint's are; a file with several audio
// streams lists each, the encoded one marked.
QString MediaInfoText(const MediaFacts& facts);

// Reads the file's header and stream information through the media library, which is loaded
// the first time; nothing when it cannot be read or holds no audio, and `problem` says why.
// Only a regular file is opened.
std::optional<MediaFacts> ReadMediaFacts(const QString& fileName, THintProblemFacts* problem = nullptr);

// The hint for a file, or an empty text.
QString MediaInfoHint(const QString& fileName);
