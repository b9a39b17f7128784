#include "media/mediainfohint.h"

#include "ffmpeg/medialibrary.h"
#include "input/streamchoice.h"
#include "media/layoutnames.h"
#include "media/regularfile.h"
#include "util/nativenames.h"
#include "wav/fileinfohint.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// "6 (5.1(side))" or "2" where the file names no layout.
QString ChannelsWithLayout(int channels, const QString& layout)
{
    QString text = QString::number(channels);
    if (!layout.isEmpty())
        text += QStringLiteral(" (") + LayoutName(layout) + u')';
    return text;
}

} // namespace

const AudioStreamFacts* FindStream(const MediaFacts& facts, int index)
{
    for (const AudioStreamFacts& stream : facts.streams)
        if (stream.index == index)
            return &stream;
    return nullptr;
}

MediaFacts ForTrack(const MediaFacts& facts, int index)
{
    const AudioStreamFacts* stream = FindStream(facts, index);
    if (!stream)
        return facts;
    MediaFacts chosen = facts;
    chosen.codec = stream->codec;
    chosen.channels = stream->channels;
    chosen.layout = stream->layout;
    chosen.sampleRate = stream->sampleRate;
    chosen.bitsPerSample = stream->bitsPerSample;
    chosen.encodedStream = index;
    return chosen;
}

QString AudioStreamText(const AudioStreamFacts& s)
{
    QStringList parts;
    if (!s.language.isEmpty())
        parts << s.language;
    if (!s.title.isEmpty())
        parts << QCoreApplication::translate("FileInfoHint", "“%1”").arg(s.title);
    parts << s.codec;
    parts << QCoreApplication::translate("FileInfoHint", "channels: %1").arg(ChannelsWithLayout(s.channels, s.layout));
    parts << QCoreApplication::translate("FileInfoHint", "%1 Hz").arg(s.sampleRate);
    return QString::number(s.index) + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

// Worded as the WAV hint is with a translation (the lines it shares are its own texts): a file
// that is not WAV has no designed wording to keep.
QString MediaInfoText(const MediaFacts& f)
{
    QStringList lines;
    lines << QCoreApplication::translate("FileInfoHint", "Format: %1, %2").arg(f.container, f.codec);
    lines << QCoreApplication::translate("FileInfoHint", "Channels: %1")
                 .arg(ChannelsWithLayout(f.channels, f.layout));
    lines << QCoreApplication::translate("FileInfoHint", "Sampling rate: %1 Hz").arg(f.sampleRate);
    if (f.bitsPerSample > 0)
        lines << QCoreApplication::translate("FileInfoHint", "Sample size: %1 bits").arg(f.bitsPerSample);
    if (f.seconds >= 0)
        lines << QCoreApplication::translate("FileInfoHint", "Duration: %1")
                     .arg(FormatDuration(qint32(std::llround(f.seconds) % 86400)));
    if (f.streams.size() > 1) {
        // The number is the one the Audio track menu and -track go by.
        lines << QCoreApplication::translate("FileInfoHint", "Audio tracks: %1 (● is encoded)").arg(f.streams.size());
        for (const AudioStreamFacts& stream : f.streams)
            lines << (stream.index == f.encodedStream ? QStringLiteral("● ") : QStringLiteral("○ ")) +
                         AudioStreamText(stream);
    }
    return lines.join(QStringLiteral("\r\n"));
}

namespace {

QString Metadata(const MediaLibrary& av, const AVStream* stream, const char* key)
{
    const AVDictionaryEntry* entry = av.dictGet(stream->metadata, key, nullptr, 0);
    return entry ? QString::fromUtf8(entry->value) : QString();
}

AudioStreamFacts StreamFacts(const MediaLibrary& av, const AVStream* stream)
{
    AudioStreamFacts facts;
    const AVCodecParameters* p = stream->codecpar;
    facts.index = stream->index;
    facts.language = Metadata(av, stream, "language");
    if (facts.language == u"und")
        facts.language.clear();
    facts.title = Metadata(av, stream, "title");
    const AVCodecDescriptor* codec = av.codecDescriptor(p->codec_id);
    facts.codec = QString::fromUtf8(codec && codec->long_name ? codec->long_name : av.codecName(p->codec_id));
    facts.channels = p->ch_layout.nb_channels;
    if (p->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) {
        char layout[128] = {};
        av.describeLayout(&p->ch_layout, layout, sizeof layout);
        facts.layout = QString::fromUtf8(layout);
    }
    facts.sampleRate = p->sample_rate;
    // A sample size means something only where the samples come back as they went in.
    if (codec && (codec->props & AV_CODEC_PROP_LOSSLESS) && !(codec->props & AV_CODEC_PROP_LOSSY))
        facts.bitsPerSample = p->bits_per_raw_sample > 0 ? p->bits_per_raw_sample : p->bits_per_coded_sample;
    return facts;
}

} // namespace

std::optional<MediaFacts> ReadMediaFacts(const QString& fileName, THintProblemFacts* problem)
{
    THintProblemFacts ignored;
    THintProblemFacts& why = problem ? *problem : ignored;
    const auto fail = [&why](THintProblem kind) {
        why.kind = kind;
        return std::nullopt;
    };
    const MediaLibrary* av = MediaLibrary::Get(nullptr);
    if (!av)
        return fail(THintProblem::NoMediaLibrary);
    // libavformat opens without O_NONBLOCK: a pipe would wait for a writer.
    if (!IsRegularFile(fileName))
        return fail(THintProblem::NotRegular);
    // Only the file itself: a name is never taken for a URL, nor may a playlist reach elsewhere.
    AVDictionary* options = nullptr;
    av->dictSet(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* opened = nullptr;
    const QByteArray url = "file:" + FileNameToBytes(fileName);
    const int rc = av->openInput(&opened, url.constData(), nullptr, &options);
    av->dictFree(&options);
    if (rc < 0)
        return fail(THintProblem::UnknownFormat);
    const MediaPtr<AVFormatContext> file(opened, MediaDeleter{av});
    DiscardAllButAudio(opened);
    if (av->findStreamInfo(opened, nullptr) < 0)
        return fail(THintProblem::DamagedStreams);
    const int best = av->findBestStream(opened, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (best < 0)
        return fail(THintProblem::NoAudio);
    // The encoder decodes what it encodes: a stream without a decoder is as good as none.
    if (const AVCodecID id = opened->streams[best]->codecpar->codec_id; !av->findDecoder(id)) {
        why.codec = QString::fromUtf8(av->codecName(id));
        return fail(THintProblem::NoDecoder);
    }

    MediaFacts facts;
    facts.container = QString::fromUtf8(opened->iformat->long_name ? opened->iformat->long_name : opened->iformat->name);
    std::vector<StreamSummary> summaries;
    for (unsigned i = 0; i < opened->nb_streams; ++i) {
        const AVStream* stream = opened->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        summaries.push_back({int(i), type, {}, {}, {}});
        if (type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            facts.video = true;
        if (type == AVMEDIA_TYPE_AUDIO)
            facts.streams.push_back(StreamFacts(*av, stream));
    }
    facts.audioStreams = int(facts.streams.size());
    // The encoder's own rule, so that the stream marked here is the one it encodes.
    facts.mainStream = ChooseStream(summaries, best, std::nullopt).index;
    if (opened->duration > 0)
        facts.seconds = double(opened->duration) / AV_TIME_BASE;
    else if (const AVStream* stream = opened->streams[facts.mainStream]; stream->duration > 0)
        facts.seconds = double(stream->duration) * stream->time_base.num / stream->time_base.den;
    return ForTrack(facts, facts.mainStream);
}

QString MediaInfoHint(const QString& fileName)
{
    const std::optional<MediaFacts> facts = ReadMediaFacts(fileName);
    return facts ? MediaInfoText(*facts) : QString();
}
