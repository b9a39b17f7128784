// Loaded into zarvo.exe with LD_PRELOAD by the tests, to change how the input
// named by ZARVO_INPUT_PATH reads once the run has begun:
//   ZARVO_SHRINK_AT=N    as if cut to N bytes, as when another program truncates it;
//   ZARVO_HOLD_UNTIL=F   its samples wait until file F exists, so that a test can act
//                        while the run is under way.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <sys/types.h>
#include <unistd.h>

namespace {

bool IsInput(int fd)
{
    const char* path = std::getenv("ZARVO_INPUT_PATH");
    if (!path)
        return false;
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 && std::string(target, std::size_t(n)) == path;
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
    if (const char* at = std::getenv("ZARVO_SHRINK_AT")) {
        const off_t end = off_t(std::atoll(at));
        if (offset >= end)
            return 0;
        if (offset + off_t(size) > end)
            size = size_t(end - offset);
    }
    return real(fd, buffer, size, offset);
}

} // namespace

extern "C" {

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
