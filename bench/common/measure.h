#pragma once
// Plain helpers of the benchmarks: child runs with their wall time and peak memory, medians,
// the process's own memory figures. No Qt here, so the start-up driver stays tiny.
#include <string>
#include <vector>

namespace bench {

struct ChildRun
{
    double seconds = 0;   // wall time from spawn to reaped
    long maxRssKb = 0;    // peak resident set of the child (getrusage via wait4)
    int status = 0;       // raw wait status
    bool ok() const;      // exited by itself with code 0
};

// Runs argv[0] with the given arguments, its standard input from /dev/null, its standard
// output into `output` (when given) or inherited, its standard error inherited or (quiet)
// thrown away; waits for it with wait4.
ChildRun RunChild(const std::vector<std::string>& argv, std::string* output = nullptr, bool quiet = false);

// Starts the program with standard output and error merged into one pipe and standard input a
// pipe closed at once (what the window's runner does), reads until end of file and reaps it.
// Returns the number of line feeds read, or -1 when the child could not be started.
long long SpawnPipedAndCount(const std::vector<std::string>& argv, int* status = nullptr);

double Median(std::vector<double> values);

// A line "  <label>: <value> (goal <op> <goal>) ok|MISSED by N %".
void PrintRatio(const std::string& label, double ratio, double goal, bool atMost = true);

// CPU time (user + system) this process has used so far, in seconds.
double SelfCpuSeconds();

// Fields of /proc/self/status in kB (VmRSS, VmHWM); -1 when missing.
long ProcStatusKb(const char* field);
// Resets VmHWM to the current resident set; false when the kernel does not allow it.
bool ResetPeakRss();

// setenv that keeps a value already set from outside.
void DefaultEnv(const char* name, const char* value);

} // namespace bench
