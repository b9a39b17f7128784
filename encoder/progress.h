#pragma once
// Prints "progress: N%" lines, each value once and in order, flushed per line.

#include <cstdint>

class ProgressPrinter {
public:
    // Values below 100 only: 100 is shown once the output is complete.
    void Show(std::int64_t done, std::int64_t total);
    void Complete();

private:
    void PrintUpTo(int percent);
    int shown_ = -1;
};
