#include "media/mediainfohint.h"

#include "medialibrary.h"
#include "media/layoutnames.h"
#include "media/regularfile.h"
#include "util/nativenames.h"
#include "wav/fileinfohint.h"

#include <QCoreApplication>

#include <cmath>

// Worded as the WAV hint is with a translation (the lines it shares are its own texts): a file
// that is not WAV has no designed wording to keep.
QString MediaInfoText(const MediaFacts& f)
{
    QStringList lines;
    lines << QCoreApplication::translate("FileInfoHint", "Format: %1, %2").arg(f.container, f.codec);
    QString channels = QCoreApplication::translate("FileInfoHint", "Channels: %1").arg(f.channels);
    if (!f.layout.isEmpty())
        channels += QStringLiteral(" (") + LayoutName(f.layout) + u')';
    lines << channels;
    lines << QCoreApplication::translate("FileInfoHint", "Sampling rate: %1 Hz").arg(f.sampleRate);
    if (f.bitsPerSample > 0)
        lines << QCoreApplication::translate("FileInfoHint", "Sample size: %1 bits").arg(f.bitsPerSample);
    if (f.seconds >= 0)
        lines << QCoreApplication::translate("FileInfoHint", "Duration: %1")
                     .arg(FormatDuration(qint32(std::llround(f.seconds) % 86400)));
    if (f.audioStreams > 1)
        lines << QCoreApplication::translate("FileInfoHint", "Audio streams: %1 (the one described is encoded)")
                     .arg(f.audioStreams);
    return lines.join(QStringLiteral("\r\n"));
}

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
    const AVStream* stream = opened->streams[best];
    const AVCodecParameters* p = stream->codecpar;
    facts.container = QString::fromUtf8(opened->iformat->long_name ? opened->iformat->long_name : opened->iformat->name);
    const AVCodecDescriptor* codec = av->codecDescriptor(p->codec_id);
    facts.codec = QString::fromUtf8(codec && codec->long_name ? codec->long_name : av->codecName(p->codec_id));
    facts.channels = p->ch_layout.nb_channels;
    if (p->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) {
        char layout[128] = {};
        av->describeLayout(&p->ch_layout, layout, sizeof layout);
        facts.layout = QString::fromUtf8(layout);
    }
    facts.sampleRate = p->sample_rate;
    // A sample size means something only where the samples come back as they went in.
    if (codec && (codec->props & AV_CODEC_PROP_LOSSLESS) && !(codec->props & AV_CODEC_PROP_LOSSY))
        facts.bitsPerSample = p->bits_per_raw_sample > 0 ? p->bits_per_raw_sample : p->bits_per_coded_sample;
    if (opened->duration > 0)
        facts.seconds = double(opened->duration) / AV_TIME_BASE;
    else if (stream->duration > 0)
        facts.seconds = double(stream->duration) * stream->time_base.num / stream->time_base.den;
    for (unsigned i = 0; i < opened->nb_streams; ++i)
        facts.audioStreams += opened->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    return facts;
}

QString MediaInfoHint(const QString& fileName)
{
    const std::optional<MediaFacts> facts = ReadMediaFacts(fileName);
    return facts ? MediaInfoText(*facts) : QString();
}
