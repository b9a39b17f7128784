/*
 * Starts child programs with posix_spawn, times or counts what they do, and gathers the figures
 * the benchmarks print. Both spawning functions wire up the child's descriptors, close the
 * parent's copy of the output's write end, drain any piped output and only then reap the child.
 * The remaining functions are independent helpers for medians, ratios, CPU time, memory and the
 * environment.
 */
#include "measure.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace bench {

namespace {

// Monotonic, so a clock adjustment cannot distort a run; only differences between two readings
// mean anything.
double Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The pointers borrow the strings' own storage, so argv must outlive the result. The closing null
// marks the end of the list for posix_spawn.
std::vector<char*> Argv(const std::vector<std::string>& argv)
{
    std::vector<char*> out;
    for (const std::string& a : argv)
        out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

} // namespace

bool ChildRun::ok() const
{
    // The -1 stored after a failed spawn does not count as a normal exit, so it gives false here.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ChildRun RunChild(const std::vector<std::string>& argv, std::string* output, bool quiet)
{
    ChildRun run;
    int fds[2] = {-1, -1};
    if (output && pipe2(fds, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicate on descriptor 1 loses the close-on-exec flag, while the original pipe ends
    // close in the child.
    if (output)
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args = Argv(argv);
    const double start = Now();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        // While the parent holds a write end, the read loop below would never see end of file.
        // Reading before waiting also keeps a child with much output from blocking on a full pipe.
        close(fds[1]);
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            output->append(buf, size_t(n));
        close(fds[0]);
    }
    if (rc != 0) {
        run.status = -1;
        return run;
    }
    rusage usage{};
    wait4(pid, &run.status, 0, &usage);
    run.seconds = Now() - start;
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

long long SpawnPipedAndCount(const std::vector<std::string>& argv, int* status)
{
    int out[2];
    int in[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return -1;
    if (pipe2(in, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<char*> args = Argv(argv);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With both parent ends of the input pipe closed, the child reads end of file at once.
    close(in[0]);
    close(in[1]);
    close(out[1]);
    long long lines = 0;
    if (rc == 0) {
        // Static, so calls from two threads must not overlap.
        static char buf[1 << 16];
        ssize_t n;
        // Each search resumes after the last line feed found. For "a\nb\n" it counts 2, then
        // searches zero bytes and stops.
        while ((n = read(out[0], buf, sizeof buf)) > 0)
            for (const char* p = buf; (p = static_cast<const char*>(memchr(p, '\n', size_t(buf + n - p)))); ++p)
                ++lines;
    }
    close(out[0]);
    if (rc != 0)
        return -1;
    int st = 0;
    waitpid(pid, &st, 0);
    if (status)
        *status = st;
    return lines;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count averages the middle two: 1, 2, 4, 9 gives 3.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintRatio(const std::string& label, double ratio, double goal, bool atMost)
{
    const bool met = atMost ? ratio <= goal : ratio >= goal;
    std::printf("  %-34s %6.3f   (goal %s %.2f)  %s", label.c_str(), ratio, atMost ? "<=" : ">=", goal,
                met ? "ok" : "MISSED");
    // The miss is relative to the goal: 1.21 against at most 1.10 is 10.0 %, 0.40 against at least
    // 0.50 is 20.0 %.
    if (!met)
        std::printf(" by %.1f %%", 100.0 * (atMost ? ratio / goal - 1 : 1 - ratio / goal));
    std::printf("\n");
}

double SelfCpuSeconds()
{
    rusage usage{};
    // Children are not included, so a difference around a batch shows the parent's work alone.
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long ProcStatusKb(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t len = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        // The colon check stops a field name from matching a longer one that begins with it.
        if (std::strncmp(line, field, len) == 0 && line[len] == ':') {
            value = std::strtol(line + len + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return value;
}

bool ResetPeakRss()
{
    const int fd = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = write(fd, "5", 1) == 1;
    close(fd);
    return ok;
}

void DefaultEnv(const char* name, const char* value)
{
    // The zero forbids overwriting, even when the existing value is empty.
    setenv(name, value, 0);
}

} // namespace bench
