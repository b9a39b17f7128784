// Start-up of the main window against an empty window, in alternating child processes:
// medians of wall time and peak memory, the median of the paired ratios, and where the time
// goes (each child reports its phases).
//
// usage: bench_startup [rounds]   (default 15; QT_QPA_PLATFORM defaults to offscreen)
#include "measure.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Variant
{
    const char* name;
    const char* program;
    std::vector<double> seconds, rssKb;
    // Phases as the child reports them, medians over the rounds.
    std::vector<double> app, build, show, expose, teardown, outside, rssBuilt, rssExposed;

    bool Run()
    {
        std::string out;
        const bench::ChildRun run = bench::RunChild({program}, &out, true);
        if (!run.ok())
            return false;
        seconds.push_back(run.seconds);
        rssKb.push_back(double(run.maxRssKb));
        double a = 0, b = 0, s = 0, e = 0, w = 0, g = 0;
        long rb = 0, re = 0;
        if (std::sscanf(out.c_str(), "PHASES %lf %lf %lf %lf %lf %lf %ld %ld", &a, &b, &s, &e, &w, &g, &rb, &re) == 8) {
            app.push_back(a);
            build.push_back(b - a);
            show.push_back(s - b);
            expose.push_back(e - s);
            teardown.push_back(g - e);
            outside.push_back(1000 * run.seconds - g);
            rssBuilt.push_back(double(rb));
            rssExposed.push_back(double(re));
        }
        return true;
    }

    void Print() const
    {
        using bench::Median;
        std::printf("  %-12s %7.1f ms %6.1f MB | %5.1f %5.1f %5.1f %5.1f %5.1f %5.1f | %5.1f %5.1f\n", name,
                    1000 * Median(seconds), Median(rssKb) / 1024, Median(outside), Median(app), Median(build),
                    Median(show), Median(expose), Median(teardown), Median(rssBuilt) / 1024,
                    Median(rssExposed) / 1024);
    }
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    bench::DefaultEnv("QT_QPA_PLATFORM", "offscreen");

    Variant form{"main window", BENCH_STARTUP_FORM, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    Variant empty{"empty window", BENCH_STARTUP_EMPTY, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    Variant label{"one label", BENCH_STARTUP_LABEL, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};

    // One round first, not counted: it fills the page cache and the font caches.
    {
        Variant f = form, e = empty, l = label;
        if (!f.Run() || !e.Run() || !l.Run()) {
            std::fprintf(stderr, "bench_startup: a child failed to start or show its window\n");
            return 1;
        }
    }

    std::vector<double> timeRatio, rssRatio, labelTimeRatio, labelRssRatio;
    for (int i = 0; i < rounds; ++i) {
        // Alternate the order, so neither side always runs on a warmer machine.
        Variant* order[3] = {&form, &empty, &label};
        if (i % 2)
            std::reverse(order, order + 3);
        for (Variant* v : order) {
            if (!v->Run()) {
                std::fprintf(stderr, "bench_startup: the %s child failed\n", v->name);
                return 1;
            }
        }
        timeRatio.push_back(form.seconds.back() / empty.seconds.back());
        rssRatio.push_back(form.rssKb.back() / empty.rssKb.back());
        labelTimeRatio.push_back(form.seconds.back() / label.seconds.back());
        labelRssRatio.push_back(form.rssKb.back() / label.rssKb.back());
    }

    std::printf("Start-up, main window vs empty window (%d alternating rounds, medians)\n", rounds);
    std::printf("  %-12s %10s %9s | %-35s | RSS MB at\n", "", "wall", "peak RSS",
                "ms: load  app build  show paint  exit");
    std::printf("  %-12s %10s %9s | %-35s | built painted\n", "", "", "", "");
    form.Print();
    empty.Print();
    label.Print();
    bench::PrintRatio("wall time ratio (median of pairs)", bench::Median(timeRatio), 1.3);
    bench::PrintRatio("peak RSS ratio (median of pairs)", bench::Median(rssRatio), 1.2);
    std::printf("  for reference, against the window with one label (the font set-up any text needs):\n");
    std::printf("  %-34s %6.3f\n  %-34s %6.3f\n", "main / one-label wall time", bench::Median(labelTimeRatio),
                "main / one-label peak RSS", bench::Median(labelRssRatio));
    std::printf("  (load = wall time outside main: loading, spawning and reaping; show = show() itself, paint = until exposed and painted, exit = from there until main returns)\n");
    return 0;
}
