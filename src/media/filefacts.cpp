/*
 * Gathers what can be told of one file and why it might not be encodable, then words both for the
 * hint. ReadFileFacts sorts out files that cannot be read or are empty, then takes either the WAV
 * path or the libavformat path. Facts and problem are kept apart, so a file can be described and
 * still be refused; the accessors prefer the WAV header and fall back to the media facts.
 */
#include "input/inputkind.h"
#include "input/wavextent.h"
#include "input/wavformat.h"
#include "media/filefacts.h"
#include "media/regularfile.h"
#include "util/nativenames.h"
#include "wav/fileinfohint.h"

#include <QFileInfo>

#include <algorithm>

namespace {

THintProblem ProblemOf(TFileKind kind)
{
    switch (kind) {
    case TFileKind::Regular: return THintProblem::None;
    case TFileKind::Missing: return THintProblem::Missing;
    case TFileKind::Denied: return THintProblem::Denied;
    case TFileKind::Unreadable: return THintProblem::Unreadable;
    case TFileKind::Folder: return THintProblem::Folder;
    case TFileKind::Other: return THintProblem::NotRegular;
    }
    return THintProblem::Unreadable;
}

// The rate field of a format chunk, in the file's byte order.
qint64 DeclaredRate(const std::vector<unsigned char>& fmt, bool bigEndian)
{
    // The rate takes bytes 4 to 7, so a shorter chunk counts as declaring none. Little-endian 44
    // AC 00 00 (hex) gives 0xAC44, which is 44100; for a big-endian file the index runs from 7
    // down to 4 instead.
    if (fmt.size() < 8)
        return 0;
    quint32 rate = 0;
    for (int i = 0; i < 4; ++i)
        rate |= quint32(fmt[std::size_t(4 + (bigEndian ? 3 - i : i))]) << (8 * i);
    return rate;
}

// What the encoder's own WAV reader makes of the file: no problem, or the first it meets.
THintProblemFacts WavReaderVerdict(const std::string& name)
{
    THintProblemFacts verdict;
    const WavExtentResult extent = FindWavExtent(name, true);
    if (!extent.error.empty()) {
        verdict.kind = WavReaderProblem(extent.error);
        return verdict;
    }
    // The format can be judged only after the extent was found, as it is parsed from the chunk and
    // byte order found there.
    const InputFormatResult parsed = ParseWavFormat(extent.fmt, extent.bigEndian, extent.extent);
    if (!parsed.error.empty()) {
        verdict.kind = WavReaderProblem(parsed.error);
        verdict.rate = DeclaredRate(extent.fmt, extent.bigEndian);
    }
    return verdict;
}

} // namespace

quint32 TFileFacts::SampleRate() const
{
    if (wav)
        return wav->SamplesPerSec();
    return media ? quint32(media->sampleRate) : 0;
}

int TFileFacts::Channels() const
{
    if (!Encodable())
        return 0;
    if (wav)
        return wav->Channels();
    return media ? std::max(0, media->channels) : 0;
}

const std::vector<AudioStreamFacts>& TFileFacts::AudioStreams() const
{
    // A static empty list gives the reference something to point at when there are no media facts.
    // Otherwise it points into this object and must not outlive it.
    static const std::vector<AudioStreamFacts> none;
    return media ? media->streams : none;
}

TFileFacts ForTrack(const TFileFacts& facts, std::optional<int> track)
{
    TFileFacts chosen = facts;
    if (track && chosen.media)
        chosen.media = ForTrack(*chosen.media, *track);
    return chosen;
}

TFileFacts ReadFileFacts(const QString& fileName)
{
    TFileFacts facts;
    facts.problem.kind = ProblemOf(KindOfFile(fileName));
    if (!facts.Encodable())
        return facts;
    if (QFileInfo(fileName).size() == 0) {
        facts.problem.kind = THintProblem::Empty;
        return facts;
    }
    const QByteArray name = FileNameToBytes(fileName);
    if (ReadAsWav(name.toStdString())) {
        TWAVfile wav;
        // The header's facts are kept only when it was read and is valid; the verdict below is
        // reached separately and may refuse a file that has them.
        if (wav.ReadHeader(name) && wav.HeaderValid())
            facts.wav = wav;
        facts.problem = WavReaderVerdict(name.toStdString());
        // RF64, RIFX or a header with chunks before "fmt ": described as libavformat sees it.
        if (!facts.wav && facts.Encodable())
            facts.media = ReadMediaFacts(fileName);
        return facts;
    }
    facts.media = ReadMediaFacts(fileName, &facts.problem);
    // Reached with media facts only if the read succeeded, so these checks do not overwrite a
    // reason it gave. The rate is judged first and wins when the channels are wrong too.
    if (facts.media && !IsReadableSampleRate(facts.media->sampleRate)) {
        facts.problem.kind = THintProblem::SampleRate;
        facts.problem.rate = facts.media->sampleRate;
    } else if (facts.media && facts.media->channels < 1) {
        facts.problem.kind = THintProblem::NoChannels;
    }
    return facts;
}

QString FileFactsText(const TFileFacts& facts)
{
    QStringList lines;
    if (facts.wav)
        lines << FileInfoText(*facts.wav);
    else if (facts.media)
        lines << MediaInfoText(*facts.media);
    if (!facts.Encodable())
        lines << HintProblemText(facts.problem);
    return lines.join(QStringLiteral("\r\n"));
}
