#include "encoderrun.h"

#include "ac3reader.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

QStringList EncoderRun::lines(const QByteArray& prefix) const
{
    QStringList found;
    for (const QByteArray* stream : {&out, &err})
        for (const QByteArray& line : stream->split('\n'))
            if (line.startsWith(prefix))
                found << QString::fromUtf8(line);
    return found;
}

QString EncoderPath() { return QCoreApplication::applicationDirPath() + "/zarvo.exe"; }

QStringList WindowDefaults()
{
    return {"-b", "384", "-dynrng", "5", "-dmixmod", "0", "-dsur", "0", "-cmix", "0", "-ltrtcmix", "4",
            "-lorocmix", "4", "-smix", "0", "-ltrtsmix", "4", "-lorosmix", "4", "-readtoeof", "1",
            "-m", "1", "-dsurexmod", "0", "-dheadphon", "0", "-adconvtyp", "0"};
}

EncoderRun RunEncoder(const QStringList& args, int timeoutMs, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(EncoderPath(), args);
    EncoderRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.crashed = true;
    }
    run.exitCode = process.exitCode();
    run.crashed = run.crashed || process.exitStatus() != QProcess::NormalExit;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

DecodedAudio DecodeAc3(const QString& path, double drcScale)
{
    DecodedAudio audio;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        audio.error = "cannot open " + path;
        return audio;
    }
    QByteArray bytes = file.readAll();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AC3);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "drc_scale", std::to_string(drcScale).c_str(), 0);
    context->err_recognition = AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_EXPLODE;
    if (avcodec_open2(context, codec, &options) < 0)
        audio.error = "cannot open the AC-3 decoder";
    av_dict_free(&options);
    auto drain = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            audio.sampleRate = frame->sample_rate;
            const int channels = frame->ch_layout.nb_channels;
            audio.channels.resize(std::size_t(channels));
            for (int ch = 0; ch < channels; ++ch) {
                const float* data = reinterpret_cast<const float*>(frame->extended_data[ch]);
                audio.channels[std::size_t(ch)].insert(audio.channels[std::size_t(ch)].end(), data,
                                                       data + frame->nb_samples);
            }
        }
    };
    // Frame by frame, cut by our own reader, so that no parser state is involved.
    const Ac3Stream stream = ReadAc3(bytes);
    if (!stream.error.isEmpty())
        audio.error = stream.error;
    qsizetype at = 0;
    for (const Ac3Frame& f : stream.frames) {
        if (!audio.error.isEmpty())
            break;
        if (av_new_packet(packet, f.bytes) < 0)
            break;
        std::memcpy(packet->data, bytes.constData() + at, std::size_t(f.bytes));
        at += f.bytes;
        if (avcodec_send_packet(context, packet) < 0)
            audio.error = "the AC-3 decoder rejected a frame";
        av_packet_unref(packet);
        drain();
    }
    avcodec_send_packet(context, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return audio;
}

double Rms(const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    to = std::min(to, samples.size());
    if (from >= to)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

Tool RunTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    Tool tool;
    if (!process.waitForFinished(120000))
        return tool;
    tool.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    tool.out = process.readAllStandardOutput();
    tool.err = process.readAllStandardError();
    return tool;
}
