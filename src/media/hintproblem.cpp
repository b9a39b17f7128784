/*
 * Turns the reasons a file cannot be encoded into one enum and then into a translated sentence.
 * WavReaderProblem maps the WAV reader's English messages to a THintProblem by how they begin, and
 * HintProblemText puts the wording from Reason behind a common opening. The rate and codec carried
 * beside the kind fill in the two reasons that quote a value.
 */
#include "media/hintproblem.h"

#include "run/samplerate.h"

#include <QCoreApplication>

#include <array>
#include <utility>

// Both limits are themselves readable rates. Zero or a negative rate fails as long as the lower
// limit is positive.
bool IsReadableSampleRate(qint64 rate)
{
    return rate >= kMinInputRate && rate <= kMaxInputRate;
}

// The first matching beginning wins. "not a WAV file (no data chunk)" gives NoDataChunk only
// because its entry stands before the bare "not a WAV file", which matches it too. The texts must
// follow the WAV reader's own wording: a message reworded there matches nothing here and ends as
// WavRefused.
THintProblem WavReaderProblem(const std::string& message)
{
    // The longer beginnings first: "not a WAV file" alone is the damaged or missing header.
    static const std::array<std::pair<const char*, THintProblem>, 11> known{{
        {"not a WAV file (no data chunk)", THintProblem::NoDataChunk},
        {"not a WAV file (no format chunk", THintProblem::NoFormatChunk},
        {"not a WAV file", THintProblem::NotWav},
        {"is a folder", THintProblem::Folder},
        {"is not a regular file", THintProblem::NotRegular},
        {"unsupported sample format", THintProblem::SampleFormat},
        {"the WAV declares no channels", THintProblem::NoChannels},
        {"the WAV declares no sample rate", THintProblem::SampleRate},
        {"the WAV declares a sample rate", THintProblem::SampleRate},
        {"block alignment", THintProblem::BlockAlign},
        {"Permission denied", THintProblem::Denied},
    }};
    // Only the beginning is compared, so details after it, such as a number or a name, do not
    // matter.
    for (const auto& [beginning, problem] : known)
        if (message.starts_with(beginning))
            return problem;
    return THintProblem::WavRefused;
}

namespace {

// Gives the reason without the common opening, so each text starts in lower case and has no full
// stop. The switch names the enumerators one by one; a new one needs its own case, or its reason
// comes out empty.
QString Reason(const THintProblemFacts& p)
{
    switch (p.kind) {
    case THintProblem::None: return QString();
    case THintProblem::Missing: return QCoreApplication::translate("HintProblem", "the file is not there (moved, renamed or deleted?)");
    case THintProblem::Denied: return QCoreApplication::translate("HintProblem", "permission to read the file is denied");
    case THintProblem::Unreadable: return QCoreApplication::translate("HintProblem", "the file cannot be read");
    case THintProblem::Folder: return QCoreApplication::translate("HintProblem", "this is a folder, not a file");
    case THintProblem::NotRegular: return QCoreApplication::translate("HintProblem", "this is not a regular file but a pipe or a device");
    case THintProblem::Empty: return QCoreApplication::translate("HintProblem", "the file is empty");
    case THintProblem::NotWav: return QCoreApplication::translate("HintProblem", "this is no WAV file: its RIFF/WAVE header is missing or damaged");
    case THintProblem::NoFormatChunk: return QCoreApplication::translate("HintProblem", "the WAV file has no format chunk before its audio");
    case THintProblem::NoDataChunk: return QCoreApplication::translate("HintProblem", "the WAV file has no data chunk, so no audio");
    case THintProblem::SampleFormat:
        return QCoreApplication::translate("HintProblem", "the samples are not in a PCM format the encoder reads "
                  "(8 to 32-bit integer, 32 or 64-bit float)");
    case THintProblem::NoChannels: return QCoreApplication::translate("HintProblem", "the file declares no channels");
    case THintProblem::BlockAlign: return QCoreApplication::translate("HintProblem", "the WAV file's block alignment does not fit its channels and sample size");
    case THintProblem::WavRefused: return QCoreApplication::translate("HintProblem", "the encoder's WAV reader refuses the file");
    case THintProblem::SampleRate:
        // Two messages of the WAV reader lead to SampleRate, and the rate tells them apart: 0
        // means none was declared, anything else is quoted as lying out of range.
        if (p.rate == 0)
            return QCoreApplication::translate("HintProblem", "the file declares no sample rate");
        // The rate is shown in Hz but the limits in whole kHz, by integer division, so a limit
        // that is no multiple of 1000 would lose its remainder.
        return QCoreApplication::translate("HintProblem", "the sample rate of %1 Hz lies outside the %2 to %3 kHz of audio")
            .arg(p.rate)
            .arg(kMinInputRate / 1000)
            .arg(kMaxInputRate / 1000);
    case THintProblem::NoMediaLibrary:
        return QCoreApplication::translate("HintProblem", "FFmpeg's libavformat and libavcodec are not installed; without them only WAV files are read");
    case THintProblem::UnknownFormat: return QCoreApplication::translate("HintProblem", "the file's format is not one FFmpeg knows");
    case THintProblem::DamagedStreams: return QCoreApplication::translate("HintProblem", "the file's streams cannot be read (a damaged file?)");
    case THintProblem::NoAudio: return QCoreApplication::translate("HintProblem", "the file holds no audio stream");
    case THintProblem::NoDecoder: return QCoreApplication::translate("HintProblem", "FFmpeg has no decoder for its audio (%1)").arg(p.codec);
    }
    return QString();
}

} // namespace

QString HintProblemText(const THintProblemFacts& problem)
{
    // Checked before the opening is added, so that a file without a problem gives an empty text
    // and not an opening with nothing behind it.
    if (problem.kind == THintProblem::None)
        return QString();
    return QCoreApplication::translate("HintProblem", "Cannot be encoded: %1").arg(Reason(problem));
}
