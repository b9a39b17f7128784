// The window under a flood of encoder output, with a stand-in printer as zarvo.exe.
//
// usage: bench_output throughput [pairs] [lines]   (defaults 5, 1000000)
//        bench_output hostile [runs] [small MiB] [large MiB]   (defaults 3, 32, 256)
//        bench_output                               (both, with their defaults)
// QT_QPA_PLATFORM defaults to offscreen.
//
// throughput: the window encodes one file whose encoder prints `lines` progress lines as fast
//   as it can, against the same output piped to a reader that only counts lines.
// hostile: the window encodes one file whose encoder prints text without one line break; each
//   run is a child process of its own, which reports its peak memory above its idle figure.
#include "measure.h"
#include "windowdriver.h"

#include "app/statusbar.h"
#include "engine/doscommand.h"
#include "engine/progress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const PrintVariable = "ZARVO_BENCH_PRINT";

double TimedCount(const std::string& program, long long* lines)
{
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    *lines = bench::SpawnPipedAndCount({program}, &status);
    const double seconds = double(timer.nsecsElapsed()) * 1e-9;
    return status == 0 && *lines >= 0 ? seconds : -1;
}

// Where the window's time goes: the runner alone delivering lines to a counter, and the runner
// with each line parsed for progress, without touching a widget. Gives the entire lines, or
// with `parse` the progress reports, that were found.
double RunnerOnly(const std::string& program, bool parse, long long* found)
{
    TDosCommand runner;
    QEventLoop loop;
    long long count = 0, reports = 0;
    QObject::connect(&runner, &TDosCommand::NewLine, [&](const QByteArray& line, TOutputType type) {
        if (type == TOutputType::otEntireLine)
            ++count;
        if (parse && ParseProgressLine(line))
            ++reports;
    });
    QObject::connect(&runner, &TDosCommand::Terminated, &loop, [&] { loop.quit(); });
    runner.setProgram(QString::fromLocal8Bit(program));
    QElapsedTimer timer;
    timer.start();
    runner.Execute();
    loop.exec();
    *found = parse ? reports : count;
    return double(timer.nsecsElapsed()) * 1e-9;
}

int Throughput(int pairs, long long lines)
{
    const bench::EncoderFolder encoder(QStringLiteral(BENCH_STANDIN_PRINTER), 1);
    if (!encoder.isValid())
        return 1;
    bench::WindowUnderTest window(encoder);
    const std::string printer = (encoder.folder() + QStringLiteral("zarvo.exe")).toLocal8Bit().toStdString();
    setenv(PrintVariable, ("lines:" + std::to_string(lines)).c_str(), 1);

    auto* bar = window.form->findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
    auto* status = window.form->findChild<TStatusBar*>(QStringLiteral("StatusBar"));
    if (!bar || !status) {
        std::fprintf(stderr, "bench_output: no ProgressBar or StatusBar in the window\n");
        return 1;
    }
    // The bar's values as they change, to tell the last progress value from a reset after it.
    int last = -1, beforeLast = -1, changes = 0;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) {
        beforeLast = last;
        last = v;
        ++changes;
    });
    int barAtMessage = -1;
    QString panelAtMessage;
    window.log.onMessage = [&] {
        barAtMessage = bar->value();
        panelAtMessage = status->panelText(2);
    };

    long long counted = 0;
    if (window.RunBatch() < 0 || TimedCount(printer, &counted) < 0 || counted != lines) {
        std::fprintf(stderr, "bench_output: the warm-up round failed (%lld lines counted)\n", counted);
        return 1;
    }
    std::vector<double> windowTimes, readerTimes, speedRatio, runnerTimes, parseTimes;
    for (int i = 0; i < pairs; ++i) {
        double w = 0, r = 0;
        changes = 0;
        last = beforeLast = -1;
        if (i % 2 == 0) {
            w = window.RunBatch();
            r = TimedCount(printer, &counted);
        } else {
            r = TimedCount(printer, &counted);
            w = window.RunBatch();
        }
        if (w < 0 || r < 0 || counted != lines) {
            std::fprintf(stderr, "bench_output: a round failed\n");
            return 1;
        }
        windowTimes.push_back(w);
        readerTimes.push_back(r);
        speedRatio.push_back(r / w);
        long long delivered = 0, parsed = 0;
        runnerTimes.push_back(RunnerOnly(printer, false, &delivered));
        parseTimes.push_back(RunnerOnly(printer, true, &parsed));
        if (delivered != lines || parsed != lines) {
            std::fprintf(stderr, "bench_output: the runner gave %lld lines, %lld reports\n", delivered, parsed);
            return 1;
        }
    }

    const double tw = bench::Median(windowTimes), tr = bench::Median(readerTimes);
    std::printf("Output throughput, %lld progress lines (%d paired rounds, medians)\n", lines, pairs);
    std::printf("  window:             %8.1f ms  (%.2f M lines/s)\n", 1000 * tw, double(lines) / tw / 1e6);
    std::printf("  line-count reader:  %8.1f ms  (%.2f M lines/s)\n", 1000 * tr, double(lines) / tr / 1e6);
    bench::PrintRatio("window speed / reader speed", bench::Median(speedRatio), 0.5, false);
    const double tn = bench::Median(runnerTimes), tp = bench::Median(parseTimes);
    std::printf("  where the window's time goes (the same output, no widget touched):\n");
    std::printf("    runner, lines to a counter:         %8.1f ms  (%.0f ns per line)\n", 1000 * tn, tn / double(lines) * 1e9);
    std::printf("    runner + ParseProgressLine:         %8.1f ms  (%.0f ns per line)\n", 1000 * tp, tp / double(lines) * 1e9);
    std::printf("    the rest (bar, status text, paint): %8.1f ms  (%.0f ns per line)\n", 1000 * (tw - tp),
                (tw - tp) / double(lines) * 1e9);
    // The batch's end sets the bar to 0 just before the closing message; the value before
    // that reset is the last one the output gave.
    std::printf("  bar at the closing message: %d; last value before that: %d (expected 100) %s; "
                "status panel 2: \"%s\"; bar changes in the last round: %d\n",
                barAtMessage, last == 0 ? beforeLast : last,
                (last == 0 ? beforeLast : last) == 100 ? "ok" : "WRONG", qPrintable(panelAtMessage), changes);
    std::printf("  closing message: \"%s\"\n", qPrintable(window.log.text));
    return 0;
}

// One hostile run inside this process; prints "RESULT seconds peakKb idleRssKb idleHwmKb reset ok".
int HostileChild(long long bytes)
{
    const bench::EncoderFolder encoder(QStringLiteral(BENCH_STANDIN_PRINTER), 1);
    if (!encoder.isValid())
        return 1;
    bench::WindowUnderTest window(encoder);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const long idleRss = bench::ProcStatusKb("VmRSS");
    const long idleHwm = bench::ProcStatusKb("VmHWM");
    const bool reset = bench::ResetPeakRss();
    setenv(PrintVariable, ("bytes:" + std::to_string(bytes)).c_str(), 1);
    const double seconds = window.RunBatch();
    const long peak = bench::ProcStatusKb("VmHWM");
    const bool ok = seconds >= 0 && window.log.text == QLatin1String("Encoding finished successfully !");
    std::printf("RESULT %.6f %ld %ld %ld %d %d\n", seconds, peak, idleRss, idleHwm, reset ? 1 : 0, ok ? 1 : 0);
    return ok ? 0 : 1;
}

struct HostileRun
{
    double seconds = -1;
    double aboveIdleMb = 0;
    bool reset = false;
};

HostileRun RunHostile(const char* self, long long bytes)
{
    std::string out;
    const bench::ChildRun child = bench::RunChild({self, "--hostile-child", std::to_string(bytes)}, &out);
    HostileRun run;
    const size_t at = out.find("RESULT ");
    double seconds = 0;
    long peak = 0, idleRss = 0, idleHwm = 0;
    int reset = 0, ok = 0;
    if (!child.ok() || at == std::string::npos
        || std::sscanf(out.c_str() + at, "RESULT %lf %ld %ld %ld %d %d", &seconds, &peak, &idleRss, &idleHwm,
                       &reset, &ok) != 6 || !ok)
        return run;
    run.seconds = seconds;
    // Without the reset VmHWM also holds the start-up's peak: still an upper bound.
    run.aboveIdleMb = double(peak - idleRss) / 1024;
    run.reset = reset != 0;
    return run;
}

int Hostile(const char* self, int runs, long long smallMiB, long long largeMiB)
{
    const long long small = smallMiB << 20, large = largeMiB << 20;
    std::vector<double> smallTimes, largeTimes, smallPeaks, largePeaks;
    bool reset = true;
    for (int i = 0; i < runs; ++i) {
        const HostileRun a = RunHostile(self, i % 2 ? large : small);
        const HostileRun b = RunHostile(self, i % 2 ? small : large);
        const HostileRun& s = i % 2 ? b : a;
        const HostileRun& l = i % 2 ? a : b;
        if (s.seconds < 0 || l.seconds < 0) {
            std::fprintf(stderr, "bench_output: a hostile run failed\n");
            return 1;
        }
        reset = reset && s.reset && l.reset;
        smallTimes.push_back(s.seconds);
        largeTimes.push_back(l.seconds);
        smallPeaks.push_back(s.aboveIdleMb);
        largePeaks.push_back(l.aboveIdleMb);
    }

    // For scale: the same bytes read by a plain pipe reader.
    const bench::EncoderFolder encoder(QStringLiteral(BENCH_STANDIN_PRINTER), 0);
    const std::string printer = (encoder.folder() + QStringLiteral("zarvo.exe")).toLocal8Bit().toStdString();
    long long lines = 0;
    setenv(PrintVariable, ("bytes:" + std::to_string(large)).c_str(), 1);
    const double readerLarge = TimedCount(printer, &lines);

    const double ts = bench::Median(smallTimes), tl = bench::Median(largeTimes);
    std::printf("Hostile output without line breaks (%d runs per size, each in a child process, medians)\n", runs);
    std::printf("  %4lld MiB: %8.1f ms (%6.1f MiB/s), peak above idle %6.1f MB (max %.1f)\n", smallMiB, 1000 * ts,
                double(smallMiB) / ts, bench::Median(smallPeaks),
                *std::max_element(smallPeaks.begin(), smallPeaks.end()));
    std::printf("  %4lld MiB: %8.1f ms (%6.1f MiB/s), peak above idle %6.1f MB (max %.1f)\n", largeMiB, 1000 * tl,
                double(largeMiB) / tl, bench::Median(largePeaks),
                *std::max_element(largePeaks.begin(), largePeaks.end()));
    std::printf("  plain pipe reader, %lld MiB: %.1f ms (%.1f MiB/s)\n", largeMiB, 1000 * readerLarge,
                double(largeMiB) / readerLarge);
    std::printf("  peak is VmHWM %s minus VmRSS when idle\n",
                reset ? "reset just before Encode" : "over the whole run (could not reset it)");
    bench::PrintRatio("peak above idle, MB (worst run)",
                      std::max(*std::max_element(smallPeaks.begin(), smallPeaks.end()),
                               *std::max_element(largePeaks.begin(), largePeaks.end())),
                      100);
    const double factor = double(largeMiB) / double(smallMiB);
    char label[64];
    std::snprintf(label, sizeof label, "time(%lld) / (%g x time(%lld))", largeMiB, factor, smallMiB);
    bench::PrintRatio(label, tl / (factor * ts), 1.5);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    bench::DefaultEnv("QT_QPA_PLATFORM", "offscreen");
    const std::string mode = argc > 1 ? argv[1] : "";
    const auto arg = [&](int i, long long fallback) { return argc > i ? std::max(1LL, std::atoll(argv[i])) : fallback; };
    QApplication app(argc, argv);
    const std::string self = QCoreApplication::applicationFilePath().toLocal8Bit().toStdString();
    if (mode == "--hostile-child")
        return HostileChild(arg(2, 1));
    if (mode == "throughput")
        return Throughput(int(arg(2, 5)), arg(3, 1000000));
    if (mode == "hostile")
        return Hostile(self.c_str(), int(arg(2, 3)), arg(3, 32), arg(4, 256));
    if (!mode.empty()) {
        std::fprintf(stderr, "usage: bench_output [throughput [pairs] [lines] | hostile [runs] [small MiB] [large MiB]]\n");
        return 2;
    }
    const int a = Throughput(5, 1000000);
    std::printf("\n");
    std::fflush(stdout);
    const int b = Hostile(self.c_str(), 3, 32, 256);
    return a || b;
}
