#include "run/progress.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

void ProgressPrinter::Show(std::int64_t done, std::int64_t total)
{
    const double share = total > 0 ? double(std::clamp<std::int64_t>(done, 0, total)) / double(total) : 0.0;
    PrintUpTo(std::min(99, int((from_ + (to_ - from_) * share) * 100 + 1e-9)));
}

void ProgressPrinter::Within(double from, double to)
{
    from_ = from;
    to_ = to;
}

void ProgressPrinter::Complete() { PrintUpTo(100); }

void ProgressPrinter::PrintUpTo(int percent)
{
    while (shown_ < percent) {
        ++shown_;
        std::printf("progress: %d%%\n", shown_);
        // The window reads a pipe: each line as soon as it is known.
        if (std::fflush(stdout) != 0 && errno == EPIPE) {
            // Whoever read the lines is gone. SIGPIPE is held for the signal
            // watcher, so send it to the process: the run ends as it would have.
            kill(getpid(), SIGPIPE);
            return;
        }
    }
}
