// The list's hint for files that are not WAV: how long reading one file's header and stream
// information takes (goal: a few milliseconds), the first read (which loads the libraries)
// apart from the rest.
//
// usage: bench_mediahint FILE... [-n ROUNDS]
#include "media/mediainfohint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    int rounds = 20;
    if (const qsizetype at = files.indexOf("-n"); at >= 0 && at + 1 < files.size()) {
        rounds = std::max(1, files[at + 1].toInt());
        files.remove(at, 2);
    }
    QElapsedTimer clock;
    clock.start();
    const bool first = !MediaInfoHint(files.value(0)).isEmpty();
    std::printf("first hint (loads libavformat and libavcodec): %.2f ms%s\n", clock.nsecsElapsed() / 1e6,
                first ? "" : " (no hint)");
    for (const QString& file : files) {
        std::vector<double> ms;
        bool shown = false;
        for (int r = 0; r < rounds; ++r) {
            clock.restart();
            shown = !MediaInfoHint(file).isEmpty();
            ms.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-40s median %6.2f ms, worst %6.2f ms%s (goal: a few ms)\n", qPrintable(file.section('/', -1)),
                    ms[ms.size() / 2], ms.back(), shown ? "" : " (no hint)");
    }
    return 0;
}
