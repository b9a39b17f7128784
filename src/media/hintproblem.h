#pragma once
#include <QString>

#include <string>

// Why the encoder cannot read a listed file, as the list's hint tells it.
enum class THintProblem {
    None,
    Missing, Denied, Unreadable, Folder, NotRegular, Empty,                // the file itself
    NotWav, NoFormatChunk, NoDataChunk, SampleFormat, NoChannels,          // the WAV reader's
    BlockAlign, WavRefused,
    SampleRate,                                                            // either reader's
    NoMediaLibrary, UnknownFormat, DamagedStreams, NoAudio, NoDecoder,     // libavformat's
};

struct THintProblemFacts {
    THintProblem kind = THintProblem::None;
    qint64 rate = 0;     // with SampleRate: the rate the file declares (0: none)
    QString codec;       // with NoDecoder: the codec's name
};

// The encoder's own rule for the rates it reads (its WAV reader refuses the rest).
bool IsReadableSampleRate(qint64 rate);

// The problem behind one of the encoder WAV reader's messages ("not a WAV file (no data
// chunk)", ...); WavRefused for one it does not know.
THintProblem WavReaderProblem(const std::string& message);

// "Cannot be encoded: the file is empty", translated.
QString HintProblemText(const THintProblemFacts& problem);
