#pragma once
#include "media/hintproblem.h"
#include "media/mediainfohint.h"
#include "wav/WAVfile.h"

#include <QMetaType>
#include <QString>

#include <optional>

// Everything the list's hint tells of one file, read without a widget: the WAV header's
// facts, or what libavformat finds, and why the encoder could not read the file. A plain
// value, so that it is read on a worker thread and shown on the GUI thread.
struct TFileFacts {
    std::optional<TWAVfile> wav;     // a RIFF/WAVE header: the designed lines
    std::optional<MediaFacts> media; // any other file the encoder reads (RF64 and the like too)
    THintProblemFacts problem;

    bool Encodable() const { return problem.kind == THintProblem::None; }
    // The file's own rate, 0 when it is not known.
    quint32 SampleRate() const;
    // The read found what the file is, and it is no film (a WAV, or no picture stream beside
    // its audio): its AC-3 goes into a file of its own. A file that could not be read is not
    // known to be none.
    bool KnownNotFilm() const { return wav || (media && !media->video); }
    // The channels the encoder will read from the file: 0 when it cannot read it.
    int Channels() const;
    // The audio streams the encoder can be told to take with -track; empty for a WAV.
    const std::vector<AudioStreamFacts>& AudioStreams() const;
};
Q_DECLARE_METATYPE(TFileFacts)

// Reads the file the way the encoder will choose to read it: a WAV (by its name or its
// header) by the WAV header reader and the encoder's own WAV reader, anything else through
// libavformat; then the encoder's rule for sample rates. Blocks for as long as the file
// system does: call it off the GUI thread. Only a regular file is read at all.
TFileFacts ReadFileFacts(const QString& fileName);

// The facts as they are when that audio stream is encoded (nothing: the main one).
TFileFacts ForTrack(const TFileFacts& facts, std::optional<int> track);

// The hint's lines joined by "\r\n": the facts, then, for a file the encoder cannot read,
// the reason. Translated as the window is.
QString FileFactsText(const TFileFacts& facts);
