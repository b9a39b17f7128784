// zarvo-standin: a scripted stand-in for the console encoder, for the tests.
//
// Tests put it beside the program as "zarvo.exe". Every run first appends a record of its
// arguments to the file named by ZARVO_STANDIN_LOG (when set; see standinlog.h for the reader),
// then follows the script file named by ZARVO_STANDIN_SCRIPT. Without a script it writes an
// empty output file (the last argument) and exits with 0.
//
// A script holds one command per line; TEXT takes the escapes \r \n \t \0 \\ and \xHH.
//   [PATTERN]        the commands below apply to a run whose input (the second to last
//                    argument) contains PATTERN; the first matching section wins. Commands
//                    before any section, or under [*], are for runs no section matches.
//   print TEXT       write TEXT to standard output at once
//   eprint TEXT      the same on standard error
//   pause MS         sleep MS milliseconds
//   repeat N TEXT    write TEXT N times, as fast as possible
//   progress N [TEXT]  N reports "progress: P%" rising to 100, each followed by TEXT (default \r\n)
//   fill SIZE [CHAR] write SIZE bytes of CHAR (default x), no break; SIZE may end in K or M
//   output [TEXT]    write TEXT (default nothing) to the output file, the last argument
//   stdin            read standard input to its end
//   ignore SIGNAL    ignore SIGNAL from now on (SIGNAL: a number or TERM, INT, HUP, ...)
//   record SIGNAL [carry-on]  from now on, SIGNAL appends "PID SIGNAL\n" to the file named by
//                    ZARVO_STANDIN_SIGNALS, then ends the process as SIGNAL would (carry-on:
//                    the process goes on as if nothing happened)
//   crash SIGNAL     end by SIGNAL (SEGV, ABRT, KILL, ...), without a core file
//   hang             wait until a signal ends the process
//   exit CODE        exit with CODE; the end of the script exits with 0
//
// Example: every file shows CR-only progress and succeeds, except bad.wav:
//   [bad.wav]
//   eprint cannot read the input\n
//   exit 3
//   [*]
//   print progress: 10%\rprogress: 55%\r
//   pause 20
//   print progress: 100%\r\n
//   output AC3
//   exit 0

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "zarvo-standin: %s\n", message.c_str());
    std::_Exit(125);
}

void WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            std::_Exit(124); // the reader has gone
        }
        data += written;
        size -= size_t(written);
    }
}

void WriteAll(int fd, const std::string& text)
{
    WriteAll(fd, text.data(), text.size());
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Unescape(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        switch (c) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        case 'x':
            if (i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
                out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
                i += 2;
            } else {
                Fail("bad \\x escape");
            }
            break;
        default: out += c; break;
        }
    }
    return out;
}

long long ReadCount(const std::string& word)
{
    if (word.empty())
        Fail("missing number");
    char* end = nullptr;
    long long value = std::strtoll(word.c_str(), &end, 10);
    if (*end == 'K' || *end == 'k') {
        value *= 1024;
        ++end;
    } else if (*end == 'M' || *end == 'm') {
        value *= 1024 * 1024;
        ++end;
    }
    if (*end != '\0')
        Fail("bad number: " + word);
    return value;
}

int ReadSignal(const std::string& word)
{
    static const struct { const char* name; int number; } names[] = {
        {"HUP", SIGHUP}, {"INT", SIGINT}, {"QUIT", SIGQUIT}, {"ILL", SIGILL}, {"ABRT", SIGABRT},
        {"FPE", SIGFPE}, {"KILL", SIGKILL}, {"SEGV", SIGSEGV}, {"PIPE", SIGPIPE}, {"ALRM", SIGALRM},
        {"TERM", SIGTERM}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"BUS", SIGBUS},
    };
    std::string name = word.rfind("SIG", 0) == 0 ? word.substr(3) : word;
    for (const auto& n : names)
        if (name == n.name)
            return n.number;
    return int(ReadCount(word));
}

void SleepMs(long long ms)
{
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// What a recorded signal writes; prepared before the handler runs, which may only write.
struct SignalRecord
{
    int fd = -1;
    bool carryOn = false;
    char text[64] = {};
    size_t size = 0;
};
SignalRecord signalRecords[65];

void OnRecordedSignal(int sig)
{
    const SignalRecord& r = signalRecords[sig];
    if (r.fd >= 0 && ::write(r.fd, r.text, r.size) < 0) {
    }
    if (r.carryOn)
        return;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void RecordSignal(const std::string& how)
{
    const size_t space = how.find(' ');
    const int sig = ReadSignal(how.substr(0, space));
    if (sig <= 0 || sig >= 65)
        Fail("bad signal: " + how);
    const char* path = std::getenv("ZARVO_STANDIN_SIGNALS");
    SignalRecord& r = signalRecords[sig];
    r.carryOn = space != std::string::npos && how.substr(space + 1) == "carry-on";
    if (path && *path)
        r.fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const int n = std::snprintf(r.text, sizeof r.text, "%d %d\n", int(getpid()), sig);
    r.size = n > 0 ? size_t(n) : 0;
    struct sigaction action = {};
    action.sa_handler = OnRecordedSignal;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

// One record per run: "run PID\n", "cwd LEN BYTES\n", "arg LEN BYTES\n" per argument, "end\n".
void LogArguments(int argc, char** argv)
{
    const char* logPath = std::getenv("ZARVO_STANDIN_LOG");
    if (!logPath || !*logPath)
        return;
    std::string record = "run " + std::to_string(getpid()) + "\n";
    std::vector<char> cwd(4096);
    while (!getcwd(cwd.data(), cwd.size()) && errno == ERANGE)
        cwd.resize(cwd.size() * 2);
    const std::string folder = cwd.data();
    record += "cwd " + std::to_string(folder.size()) + " " + folder + "\n";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        record += "arg " + std::to_string(arg.size()) + " " + arg + "\n";
    }
    record += "end\n";
    const int fd = ::open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail(std::string("cannot open the log ") + logPath);
    WriteAll(fd, record); // one write, so runs of parallel tests do not interleave
    ::close(fd);
}

std::vector<std::string> ReadScriptLines(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        Fail(std::string("cannot open the script ") + path);
    std::string all;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        all.append(buffer, got);
    std::fclose(f);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The commands of the section that applies to this input.
std::vector<std::string> SelectSection(const std::vector<std::string>& lines, const std::string& input)
{
    std::vector<std::string> fallback;
    std::vector<std::string> chosen;
    bool found = false;
    enum { Default, Matching, Other } where = Default;
    for (const std::string& line : lines) {
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string pattern = line.substr(1, line.size() - 2);
            if (pattern == "*")
                where = Default;
            else if (!found && !input.empty() && input.find(pattern) != std::string::npos) {
                where = Matching;
                found = true;
            } else
                where = Other;
            continue;
        }
        if (where == Default)
            fallback.push_back(line);
        else if (where == Matching)
            chosen.push_back(line);
    }
    return found ? chosen : fallback;
}

void WriteOutputFile(int argc, char** argv, const std::string& text)
{
    if (argc < 2)
        Fail("no output file");
    const int fd = ::open(argv[argc - 1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail(std::string("cannot write ") + argv[argc - 1]);
    WriteAll(fd, text);
    ::close(fd);
}

void Repeat(long long count, const std::string& text)
{
    std::string buffer;
    for (long long i = 0; i < count; ++i) {
        buffer += text;
        if (buffer.size() >= 65536) {
            WriteAll(1, buffer);
            buffer.clear();
        }
    }
    WriteAll(1, buffer);
}

void Progress(long long count, const std::string& tail)
{
    std::string buffer;
    for (long long i = 1; i <= count; ++i) {
        buffer += "progress: " + std::to_string(i * 100 / count) + "%" + tail;
        if (buffer.size() >= 65536) {
            WriteAll(1, buffer);
            buffer.clear();
        }
    }
    WriteAll(1, buffer);
}

void Fill(long long size, char c)
{
    const std::string block(65536, c);
    while (size > 0) {
        const size_t n = size_t(std::min<long long>(size, (long long)block.size()));
        WriteAll(1, block.data(), n);
        size -= (long long)n;
    }
}

void Run(const std::vector<std::string>& commands, int argc, char** argv)
{
    for (const std::string& line : commands) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        const size_t space2 = rest.find(' ');
        const std::string first = rest.substr(0, space2);
        const std::string second = space2 == std::string::npos ? std::string() : rest.substr(space2 + 1);

        if (verb == "print")
            WriteAll(1, Unescape(rest));
        else if (verb == "eprint")
            WriteAll(2, Unescape(rest));
        else if (verb == "pause")
            SleepMs(ReadCount(rest));
        else if (verb == "repeat")
            Repeat(ReadCount(first), Unescape(second));
        else if (verb == "progress")
            Progress(ReadCount(first), space2 == std::string::npos ? "\r\n" : Unescape(second));
        else if (verb == "fill")
            Fill(ReadCount(first), second.empty() ? 'x' : Unescape(second).at(0));
        else if (verb == "output")
            WriteOutputFile(argc, argv, Unescape(rest));
        else if (verb == "stdin") {
            char buffer[4096];
            while (::read(0, buffer, sizeof buffer) > 0) {
            }
        } else if (verb == "ignore")
            std::signal(ReadSignal(rest), SIG_IGN);
        else if (verb == "record")
            RecordSignal(rest);
        else if (verb == "crash") {
            const int sig = ReadSignal(rest);
            rlimit none{0, 0};
            setrlimit(RLIMIT_CORE, &none);
            std::signal(sig, SIG_DFL);
            std::raise(sig);
            Fail("the signal did not end the process");
        } else if (verb == "hang") {
            for (;;)
                ::pause();
        } else if (verb == "exit")
            std::_Exit(int(ReadCount(rest)));
        else
            Fail("unknown command: " + line);
    }
}

} // namespace

int main(int argc, char** argv)
{
    LogArguments(argc, argv);
    const char* scriptPath = std::getenv("ZARVO_STANDIN_SCRIPT");
    if (!scriptPath || !*scriptPath) {
        if (argc >= 2)
            WriteOutputFile(argc, argv, std::string());
        return 0;
    }
    const std::string input = argc >= 3 ? argv[argc - 2] : std::string();
    Run(SelectSection(ReadScriptLines(scriptPath), input), argc, argv);
    return 0;
}
