// Loaded into zarvo.exe with LD_PRELOAD by the tests: the file named by
// ZARVO_SHRINK_PATH reads as if cut to ZARVO_SHRINK_AT bytes once the run has
// begun, as when another program truncates the input while it is encoded.
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace {

bool IsShrunkFile(int fd)
{
    const char* path = std::getenv("ZARVO_SHRINK_PATH");
    if (!path)
        return false;
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 && std::string(target, std::size_t(n)) == path;
}

ssize_t Shrunk(int fd, void* buffer, size_t size, off_t offset, ssize_t (*real)(int, void*, size_t, off_t))
{
    // Chunk headers are read before the cut: only the samples' reads see it.
    const char* at = std::getenv("ZARVO_SHRINK_AT");
    if (at && size > 64 && IsShrunkFile(fd)) {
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
