#pragma once
// Prints "progress: N%" lines, each value once and in order, flushed per line.

#include <cstdint>

class ProgressPrinter {
public:
    // Values below 100 only: 100 is shown once the output is complete.
    void Show(std::int64_t done, std::int64_t total);
    void Complete();
    // The Show calls that follow cover this share of the whole run, from `from` to `to`
    // (0 to 1 at first).
    void Within(double from, double to);

private:
    void PrintUpTo(int percent);
    int shown_ = -1;
    double from_ = 0.0;
    double to_ = 1.0;
};
