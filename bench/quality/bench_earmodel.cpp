// The ear model of the quality benchmark (bench/quality/ear.sh) and the material it judges.
// Raw files are interleaved 32-bit float, as `ffmpeg -f f32le` writes them.
//
//   bench_earmodel compare <channels> <rate> <reference.raw> <decoded.raw> [--line|--bands]
//       Total NMR (dB, lower is better), RDF (share of frames with a band above +1.5 dB), SNR,
//       decoded bandwidth and Total NMR in 5 ms frames per channel and for the whole; --line
//       prints only the whole's figures and the delay on one line, --bands the NMR per band
//   bench_earmodel judge <channels> <rate> <reference.raw> <decoded.raw>
//       both ear models (this FFT model and the gammatone model) on one line, per channel too
//   bench_earmodel preecho <channels> <rate> <reference.raw> <decoded.raw>...
//       the onsets found in the reference, the narrowest bandwidth of the decodes (Hz), then per
//       decode its pre-echo below that bandwidth and the rise of that error before the onsets
//       (dB, onsetecho.h)
//   bench_earmodel sanity
//       checks both models on signals whose outcome is known
//   bench_earmodel make <kind> <seed> <seconds> <out.wav> [speech.raw]
//       writes generated material; speech.raw (mono, 48 kHz) feeds the kinds with a voice

#include "earcompare.h"
#include "earjudge.h"
#include "earsanity.h"
#include "material.h"
#include "onsetecho.h"

#include <algorithm>
#include <cstdio>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if ((args.size() == 5 || (args.size() == 6 && (args[5] == "--line" || args[5] == "--bands"))) &&
            args[0] == "compare") {
            const int channels = std::stoi(args[1]), rate = std::stoi(args[2]);
            const auto comparison =
                quality::Compare(quality::ReadRaw(args[3], channels), quality::ReadRaw(args[4], channels), rate);
            if (args.size() == 6 && args[5] == "--line")
                quality::PrintLine(comparison);
            else if (args.size() == 6)
                quality::PrintBands(comparison);
            else
                quality::PrintTable(comparison, rate);
            return 0;
        }
        if (args.size() == 5 && args[0] == "judge") {
            const int channels = std::stoi(args[1]);
            quality::PrintJudgement(quality::ReadRaw(args[3], channels), quality::ReadRaw(args[4], channels),
                                    std::stoi(args[2]));
            return 0;
        }
        if (args.size() >= 5 && args[0] == "preecho") {
            const int channels = std::stoi(args[1]), rate = std::stoi(args[2]);
            const auto reference = quality::ReadRaw(args[3], channels);
            const auto onsets = quality::FindOnsets(reference, rate);
            std::vector<quality::Pcm> decodes;
            std::vector<int> lags;
            double cutoff = rate / 2.0;
            for (std::size_t i = 4; i < args.size(); ++i) {
                decodes.push_back(quality::ReadRaw(args[i], channels));
                lags.push_back(quality::FindLag(reference, decodes.back()));
                cutoff = std::min(cutoff, quality::CodedBandwidthHz(reference, decodes.back(), lags.back(), rate));
            }
            std::printf("%zu %.0f", onsets.size(), cutoff);
            for (std::size_t i = 0; i < decodes.size(); ++i) {
                const auto echo = quality::MeasureOnsetEcho(reference, decodes[i], lags[i], rate, onsets, cutoff);
                std::printf(" %.2f %.2f", echo.preEchoDb, echo.riseDb);
            }
            std::printf("\n");
            return 0;
        }
        if (args.size() == 1 && args[0] == "sanity")
            return quality::RunSanity();
        if ((args.size() == 5 || args.size() == 6) && args[0] == "make")
            return quality::MakeMaterial(args[1], std::stoi(args[2]), std::stod(args[3]), args[4],
                                         args.size() == 6 ? args[5] : "")
                       ? 0
                       : 1;
    } catch (const std::exception& e) {
        std::cerr << "bench_earmodel: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: bench_earmodel compare <channels> <rate> <reference.raw> <decoded.raw> [--line|--bands]\n"
                 "       bench_earmodel judge <channels> <rate> <reference.raw> <decoded.raw>\n"
                 "       bench_earmodel preecho <channels> <rate> <reference.raw> <decoded.raw>...\n"
                 "       bench_earmodel sanity\n"
                 "       bench_earmodel make <kind> <seed> <seconds> <out.wav> [speech.raw]\n"
                 "kinds: " << quality::MaterialKinds() << "\n";
    return 2;
}
