/*
 * Builds WAV files in memory from a WavPlan and can write them to disk. MakeWav assembles the
 * format chunk, then the samples frame by frame from the plan's signal or a default tone, and last
 * wraps both in the RIFF header, since the sizes there depend on what was built. Each number goes
 * through one little-endian writer, whatever its width. The plan may declare a data size that
 * differs from the real one, so that a test can feed a reader a broken or unfinished file.
 */
#include "wavmaker.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Appends the low `bytes` bytes, lowest first, and drops the rest. A negative sample cast to
// unsigned thus keeps its two's complement form: -2 in two bytes gives FE FF.
void PutLe(QByteArray& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Channel 0 sounds at 440 Hz and each further one 110 Hz higher, so channel 2 has 660 Hz and a
// swapped channel can be told by its pitch. The peak is half of full scale.
double DefaultSignal(int ch, std::int64_t i, int rate)
{
    return 0.5 * std::sin(2 * std::numbers::pi * (440.0 + 110.0 * ch) * double(i) / rate);
}

} // namespace

QByteArray RiffChunk(const QByteArray& id, const QByteArray& body)
{
    QByteArray out = id;
    PutLe(out, std::uint64_t(body.size()), 4);
    out += body;
    // Chunks start at even offsets, but the size field leaves the pad byte out: a 3-byte body
    // declares 3 and takes 12 bytes in all.
    if (body.size() & 1)
        out.append('\0');
    return out;
}

QByteArray MakeWav(const WavPlan& s)
{
    const int bytes = s.bits / 8;
    const int blockAlign = s.channels * bytes;
    QByteArray fmt;
    // The tag is 1 for integer PCM, 3 for float and FFFE for the extensible form, which moves the
    // real tag into the sub-format below.
    PutLe(fmt, s.mask ? 0xFFFE : (s.floating ? 3 : 1), 2);
    PutLe(fmt, std::uint64_t(s.channels), 2);
    PutLe(fmt, std::uint64_t(s.sampleRate), 4);
    PutLe(fmt, std::uint64_t(s.sampleRate) * blockAlign, 4);
    PutLe(fmt, std::uint64_t(blockAlign), 2);
    PutLe(fmt, std::uint64_t(s.bits), 2);
    if (s.mask) {
        // The extension is 22 bytes long: 2 for the valid bits, 4 for the mask and 16 for the
        // GUID.
        PutLe(fmt, 22, 2);
        PutLe(fmt, std::uint64_t(s.bits), 2);
        PutLe(fmt, *s.mask, 4);
        PutLe(fmt, s.floating ? 3 : 1, 2); // sub-format GUID: the tag, then the fixed tail
        fmt += QByteArray::fromHex("000000001000800000aa00389b71");
    }

    QByteArray data;
    data.reserve(int(s.samples * blockAlign));
    for (std::int64_t i = 0; i < s.samples; ++i) {
        for (int ch = 0; ch < s.channels; ++ch) {
            // Clamped before scaling, so that a signal beyond full scale saturates instead of
            // wrapping round in the integer formats.
            const double v = std::clamp(s.signal ? s.signal(ch, i) : DefaultSignal(ch, i, s.sampleRate), -1.0, 1.0);
            if (s.floating && s.bits == 32) {
                const float f = float(v);
                std::uint32_t bits;
                std::memcpy(&bits, &f, 4);
                PutLe(data, bits, 4);
            } else if (s.floating) {
                std::uint64_t bits;
                std::memcpy(&bits, &v, 8);
                PutLe(data, bits, 8);
            } else if (s.bits == 8) {
                // 8-bit WAV samples are unsigned with silence at 128, so -1..1 becomes 1..255.
                data.append(char(std::lround(v * 127.0) + 128));
            } else {
                // For 16 bits the scale is 32767, so -1 gives -32767 and the lowest code, -32768,
                // does not occur.
                const double scale = double((std::int64_t(1) << (s.bits - 1)) - 1);
                PutLe(data, std::uint64_t(std::int64_t(std::llround(v * scale))), bytes);
            }
        }
    }

    QByteArray body = "WAVE" + RiffChunk("fmt ", fmt);
    // Put together by hand because RiffChunk would write the true size, and here the plan may
    // declare another.
    body += "data";
    PutLe(body, s.declaredDataSize.value_or(std::uint32_t(data.size())), 4);
    body += data;
    body += s.afterData;
    QByteArray file = "RIFF";
    // A data size of FFFFFFFF is what a recorder writes until it stops: the RIFF size likewise.
    PutLe(file, s.declaredDataSize == 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint64_t(body.size()), 4);
    return file + body;
}

bool WriteWav(const QString& path, const WavPlan& plan)
{
    QFile file(path);
    // False when the file cannot be opened or the write reports an error; an existing file is
    // replaced.
    return file.open(QIODevice::WriteOnly) && file.write(MakeWav(plan)) >= 0;
}
