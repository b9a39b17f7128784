#include "progress.h"

#include <algorithm>
#include <cstdio>

void ProgressPrinter::Show(std::int64_t done, std::int64_t total)
{
    const std::int64_t percent = total > 0 ? done * 100 / total : 0;
    PrintUpTo(int(std::clamp<std::int64_t>(percent, 0, 99)));
}

void ProgressPrinter::Complete() { PrintUpTo(100); }

void ProgressPrinter::PrintUpTo(int percent)
{
    while (shown_ < percent) {
        ++shown_;
        std::printf("progress: %d%%\n", shown_);
        std::fflush(stdout); // the window reads a pipe: each line as soon as it is known
    }
}
