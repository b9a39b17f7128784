// Loaded into zarvo.exe with LD_PRELOAD by the tests, to change how the input
// named by ZARVO_INPUT_PATH reads once the run has begun:
//   ZARVO_SHRINK_AT=N    as if cut to N bytes, as when another program truncates it;
//   ZARVO_HOLD_UNTIL=F   its samples wait until file F exists, so that a test can act
//                        while the run is under way;
//   ZARVO_READ_DELAY_MS=N each read of its samples takes N ms more, so that a run lasts;
//   ZARVO_SLOW_CLOSE_MS=N a temporary output (".part") closed makes its closer wait N ms
//                        after, so that whatever else still uses it shows.
// An input that is not WAV is read with read(), by FFmpeg:
//   ZARVO_HOLD_UNTIL=F   likewise holds its reads (after the first 64 KB) until F exists,
//                        creating ZARVO_HELD_MARK (when set) as the first one waits;
//   ZARVO_HOLD_ONCE_PART=D with it, holds only once folder D holds a temporary output
//                        (".part"): the run has claimed its output;
//   ZARVO_HOLD_REOPENED=1 with that, holds only the input opened anew after the claim
//                        (as a film is, to be copied, after the encode);
//   ZARVO_READ_LOG=F     the bytes read from it are written to F when the program ends.
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <sys/types.h>
#include <unistd.h>

namespace {

std::string PathOf(int fd)
{
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, std::size_t(n)) : std::string();
}

bool IsInput(int fd)
{
    const char* path = std::getenv("ZARVO_INPUT_PATH");
    if (!path)
        return false;
    return PathOf(fd) == path;
}

ssize_t Shrunk(int fd, void* buffer, size_t size, off_t offset, ssize_t (*real)(int, void*, size_t, off_t))
{
    // Chunk headers are small reads: only the samples' reads are changed.
    if (size <= 64 || !IsInput(fd))
        return real(fd, buffer, size, offset);
    struct stat info {};
    if (const char* gate = std::getenv("ZARVO_HOLD_UNTIL"))
        while (stat(gate, &info) != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (const char* delay = std::getenv("ZARVO_READ_DELAY_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
    if (const char* at = std::getenv("ZARVO_SHRINK_AT")) {
        const off_t end = off_t(std::atoll(at));
        if (offset >= end)
            return 0;
        if (offset + off_t(size) > end)
            size = size_t(end - offset);
    }
    return real(fd, buffer, size, offset);
}

std::atomic<long long> bytesRead{0};

// At the end of the program, however it returns from main.
struct ReadLog {
    ~ReadLog()
    {
        if (const char* log = std::getenv("ZARVO_READ_LOG"))
            if (std::FILE* f = std::fopen(log, "w")) {
                std::fprintf(f, "%lld\n", bytesRead.load());
                std::fclose(f);
            }
    }
} readLog;

// Whether folder `dir` holds a ".part" file.
bool HasPart(const char* dir)
{
    DIR* folder = opendir(dir);
    if (!folder)
        return false;
    bool found = false;
    while (const dirent* entry = readdir(folder))
        found = found || std::string(entry->d_name).ends_with(".part");
    closedir(folder);
    return found;
}

// The input's descriptors opened once the output was claimed.
constexpr int kTracked = 4096;
std::atomic<bool> reopened[kTracked];

bool HoldsNow(int fd)
{
    const char* dir = std::getenv("ZARVO_HOLD_ONCE_PART");
    if (!dir)
        return true;
    if (std::getenv("ZARVO_HOLD_REOPENED"))
        return fd >= 0 && fd < kTracked && reopened[fd];
    return HasPart(dir);
}

void NoteOpened(int fd)
{
    const char* dir = std::getenv("ZARVO_HOLD_ONCE_PART");
    if (fd >= 0 && fd < kTracked)
        reopened[fd] = dir && IsInput(fd) && HasPart(dir);
}

} // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t size)
{
    using Read = ssize_t (*)(int, void*, size_t);
    static const auto real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    if (!IsInput(fd))
        return real(fd, buffer, size);
    struct stat info {};
    if (const char* gate = std::getenv("ZARVO_HOLD_UNTIL"); gate && lseek(fd, 0, SEEK_CUR) >= 64 * 1024 && HoldsNow(fd)) {
        if (const char* mark = std::getenv("ZARVO_HELD_MARK"); mark && stat(gate, &info) != 0)
            if (std::FILE* f = std::fopen(mark, "w"))
                std::fclose(f);
        while (stat(gate, &info) != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const ssize_t n = real(fd, buffer, size);
    if (n > 0)
        bytesRead += n;
    return n;
}

int open(const char* path, int flags, ...)
{
    using Open = int (*)(const char*, int, ...);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : 0;
    va_end(arguments);
    const int fd = real(path, flags, mode);
    NoteOpened(fd);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    using Open = int (*)(const char*, int, ...);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : 0;
    va_end(arguments);
    const int fd = real(path, flags, mode);
    NoteOpened(fd);
    return fd;
}

int close(int fd)
{
    using Close = int (*)(int);
    static const auto real = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
    const char* wait = std::getenv("ZARVO_SLOW_CLOSE_MS");
    const bool part = wait && PathOf(fd).ends_with(".part");
    const int rc = real(fd);
    if (part)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(wait)));
    return rc;
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset)
{
    using Read = ssize_t (*)(int, void*, size_t, off_t);
    static const auto real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "pread"));
    return Shrunk(fd, buffer, size, offset, real);
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset)
{
    using Read = ssize_t (*)(int, void*, size_t, off_t);
    static const auto real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "pread64"));
    return Shrunk(fd, buffer, size, offset, real);
}

} // extern "C"
