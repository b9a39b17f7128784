#pragma once
// Runs the real zarvo.exe (beside the test executable) and decodes its output.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <vector>

struct EncoderRun {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;              // standard output
    QByteArray err;              // standard error
    QStringList lines(const QByteArray& prefix) const; // lines of either stream starting with prefix
};

QString EncoderPath();

// Any other program (ffmpeg, ffprobe, mkvmerge) run to the end, its exit code -1 when it
// crashed or did not end within two minutes.
struct Tool {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
Tool RunTool(const QString& program, const QStringList& args);

// The window's default switches.
QStringList WindowDefaults();

EncoderRun RunEncoder(const QStringList& args, int timeoutMs = 60000,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Decodes an AC-3 file with libavcodec: samples per channel, planar.
struct DecodedAudio {
    int sampleRate = 0;
    std::vector<std::vector<float>> channels;
    QString error;
};
// `drcScale` 0 ignores the stream's gain words, 1 (FFmpeg's default) applies them.
DecodedAudio DecodeAc3(const QString& path, double drcScale = 1.0);

double Rms(const std::vector<float>& samples, std::size_t from, std::size_t to);
