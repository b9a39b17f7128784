// Start-up of the main window against an empty window, in alternating child processes:
// medians of wall time and peak memory, and the median of the paired ratios.
//
// usage: bench_startup [pairs]   (default 15; QT_QPA_PLATFORM defaults to offscreen)
#include "measure.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const char* const FormChild = BENCH_STARTUP_FORM;
const char* const EmptyChild = BENCH_STARTUP_EMPTY;

} // namespace

int main(int argc, char** argv)
{
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    bench::DefaultEnv("QT_QPA_PLATFORM", "offscreen");

    // One pair first, not counted: it fills the page cache and fonts' caches.
    if (!bench::RunChild({FormChild}).ok() || !bench::RunChild({EmptyChild}).ok()) {
        std::fprintf(stderr, "bench_startup: a child failed to start or show its window\n");
        return 1;
    }

    std::vector<double> formTime, emptyTime, formRss, emptyRss, timeRatio, rssRatio;
    for (int i = 0; i < pairs; ++i) {
        bench::ChildRun form, empty;
        if (i % 2 == 0) {
            form = bench::RunChild({FormChild});
            empty = bench::RunChild({EmptyChild});
        } else {
            empty = bench::RunChild({EmptyChild});
            form = bench::RunChild({FormChild});
        }
        if (!form.ok() || !empty.ok()) {
            std::fprintf(stderr, "bench_startup: a child failed (status %d / %d)\n", form.status, empty.status);
            return 1;
        }
        formTime.push_back(form.seconds);
        emptyTime.push_back(empty.seconds);
        formRss.push_back(double(form.maxRssKb));
        emptyRss.push_back(double(empty.maxRssKb));
        timeRatio.push_back(form.seconds / empty.seconds);
        rssRatio.push_back(double(form.maxRssKb) / double(empty.maxRssKb));
    }

    std::printf("Start-up, main window vs empty window (%d alternating pairs, medians)\n", pairs);
    std::printf("  main window:  %7.1f ms  %7.1f MB peak RSS\n", 1000 * bench::Median(formTime),
                bench::Median(formRss) / 1024);
    std::printf("  empty window: %7.1f ms  %7.1f MB peak RSS\n", 1000 * bench::Median(emptyTime),
                bench::Median(emptyRss) / 1024);
    bench::PrintRatio("wall time ratio (median of pairs)", bench::Median(timeRatio), 1.3);
    bench::PrintRatio("peak RSS ratio (median of pairs)", bench::Median(rssRatio), 1.2);
    return 0;
}
