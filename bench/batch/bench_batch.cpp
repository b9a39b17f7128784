// The batch's own cost: the real window encodes N files with a stand-in that exits at once,
// against plain loops that start the same N commands one after another and wait for each.
//
// usage: bench_batch [pairs] [files]   (defaults 7 and 200; QT_QPA_PLATFORM defaults to offscreen)
#include "measure.h"
#include "windowdriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <cstdlib>

namespace {

using Commands = std::vector<std::vector<std::string>>;

// posix_spawn with the runner's plumbing: merged output read to its end, input a closed pipe.
double SpawnLoop(const Commands& commands)
{
    QElapsedTimer timer;
    timer.start();
    for (const auto& argv : commands) {
        int status = 0;
        if (bench::SpawnPipedAndCount(argv, &status) < 0 || status != 0)
            return -1;
    }
    return double(timer.nsecsElapsed()) * 1e-9;
}

// The same through QProcess, blocking, without an event loop.
double QProcessLoop(const Commands& commands)
{
    QElapsedTimer timer;
    timer.start();
    for (const auto& argv : commands) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setProgram(QString::fromLocal8Bit(argv[0]));
        QStringList arguments;
        for (size_t i = 1; i < argv.size(); ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        process.setArguments(arguments);
        process.start();
        process.closeWriteChannel();
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            return -1;
        process.readAll();
    }
    return double(timer.nsecsElapsed()) * 1e-9;
}

} // namespace

int main(int argc, char** argv)
{
    bench::DefaultEnv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int files = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

    const bench::EncoderFolder encoder(QStringLiteral(BENCH_STANDIN_EXIT), files);
    if (!encoder.isValid()) {
        std::fprintf(stderr, "bench_batch: cannot set up the encoder folder\n");
        return 1;
    }
    bench::WindowUnderTest window(encoder);
    const Commands commands = bench::BatchCommands(*window.form, encoder);

    // One round first, not counted.
    if (window.RunBatch() < 0 || SpawnLoop(commands) < 0 || QProcessLoop(commands) < 0) {
        std::fprintf(stderr, "bench_batch: the warm-up round failed\n");
        return 1;
    }
    const QString success = QStringLiteral("Encoding finished successfully !");
    if (window.log.caption != QLatin1String("Information") || window.log.text != success) {
        std::fprintf(stderr, "bench_batch: unexpected closing message: %s\n", qPrintable(window.log.text));
        return 1;
    }

    // This process's own CPU time per run, which machine load does not stretch the way it
    // stretches wall time: what the window spends besides starting the children.
    std::vector<double> windowTimes, spawnTimes, qprocessTimes, spawnRatio, qprocessRatio;
    std::vector<double> windowCpu, spawnCpu, qprocessCpu;
    const auto cpu = [](std::vector<double>& into, const auto& run) {
        const double before = bench::SelfCpuSeconds();
        const double seconds = run();
        into.push_back(bench::SelfCpuSeconds() - before);
        return seconds;
    };
    for (int i = 0; i < pairs; ++i) {
        double w = 0, s = 0, q = 0;
        const auto runWindow = [&] { w = cpu(windowCpu, [&] { return window.RunBatch(); }); };
        const auto runSpawn = [&] { s = cpu(spawnCpu, [&] { return SpawnLoop(commands); }); };
        const auto runQProcess = [&] { q = cpu(qprocessCpu, [&] { return QProcessLoop(commands); }); };
        if (i % 2 == 0) {
            runWindow();
            runSpawn();
            runQProcess();
        } else {
            runQProcess();
            runSpawn();
            runWindow();
        }
        if (w < 0 || s < 0 || q < 0 || window.log.text != success) {
            std::fprintf(stderr, "bench_batch: a round failed\n");
            return 1;
        }
        windowTimes.push_back(w);
        spawnTimes.push_back(s);
        qprocessTimes.push_back(q);
        spawnRatio.push_back(w / s);
        qprocessRatio.push_back(w / q);
    }

    std::printf("Batch overhead, %d files with a stand-in that exits at once (%d paired rounds, medians)\n",
                files, pairs);
    const auto line = [&](const char* what, const std::vector<double>& t, const std::vector<double>& c) {
        std::printf("  %-30s %8.1f ms  (%.3f ms per file; this process's CPU %.3f ms per file)\n", what,
                    1000 * bench::Median(t), 1000 * bench::Median(t) / files, 1000 * bench::Median(c) / files);
    };
    line("window batch:", windowTimes, windowCpu);
    line("plain loop, posix_spawn:", spawnTimes, spawnCpu);
    line("plain loop, QProcess blocking:", qprocessTimes, qprocessCpu);
    bench::PrintRatio("window / posix_spawn loop", bench::Median(spawnRatio), 1.10);
    std::printf("  %-34s %6.3f   (for reference: QProcess's own share)\n", "window / QProcess loop",
                bench::Median(qprocessRatio));
    return 0;
}
