#pragma once
// The bandwidth code chosen by bit rate when none is asked for: per number of
// full-bandwidth channels (1..5), sample rate code and bit rate index. These
// are the codes FFmpeg's encoder writes for the same rates with coupling off,
// so that both encoders spend their bits over the same band; but for five channels
// at 256-448 kbit/s, narrower (at 48 kHz 11.6, 12.8, 14.8 and 17.1 kHz against 12.6,
// 15.8, 18.1 and 20.3): on film mixes, recorded and generated, ours - ffmpeg fell by
// 0.05-0.17 dB by the FFT ear model and 0.1-0.55 by the gammatone model, most at 320,
// where ours had come out behind ffmpeg on a recorded mix (the bits went to five bands'
// treble that the ear hears least). The 44.1 kHz codes move by as many steps; 32 kHz is
// left as it was.

#include <array>

namespace a52 {

//                                                      32  40  48  56  64  80  96 112 128 160 192 224 256 320 384 448 512 576 640
inline constexpr std::array<std::array<std::array<int, 19>, 3>, 5> kAutoBandwidthCode = {{
    {{{0, 0, 0, 12, 16, 32, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48},
      {0, 0, 0, 16, 20, 36, 56, 56, 56, 56, 56, 56, 56, 56, 56, 56, 56, 56, 56},
      {0, 0, 0, 32, 40, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60}}},
    {{{0, 0, 0, 0, 0, 0, 0, 20, 24, 32, 48, 48, 48, 48, 48, 48, 48, 48, 48},
      {0, 0, 0, 0, 0, 0, 4, 24, 28, 36, 56, 56, 56, 56, 56, 56, 56, 56, 56},
      {0, 0, 0, 0, 0, 0, 20, 44, 52, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60}}},
    {{{0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 24, 32, 40, 48, 48, 48, 48, 48, 48},
      {0, 0, 0, 0, 0, 0, 0, 0, 4, 20, 28, 36, 44, 56, 56, 56, 56, 56, 56},
      {0, 0, 0, 0, 0, 0, 0, 0, 20, 40, 48, 60, 60, 60, 60, 60, 60, 60, 60}}},
    {{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 24, 32, 48, 48, 48, 48, 48, 48},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 28, 36, 56, 56, 56, 56, 56, 56},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 48, 60, 60, 60, 60, 60, 60, 60}}},
    {{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 17, 21, 29, 36, 48, 48, 48},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 21, 25, 33, 44, 56, 56, 56},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 28, 44, 60, 60, 60, 60, 60, 60}}},
}};

} // namespace a52
