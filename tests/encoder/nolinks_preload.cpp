// Loaded into zarvo.exe with LD_PRELOAD by the tests: a file system with
// neither hard links nor renames that refuse to replace, nor unnamed files
// (FAT, some shares).
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>

namespace {

using OpenAt = int (*)(int, const char*, int, ...);

int OpenNamed(OpenAt real, int folder, const char* path, int flags, va_list& args)
{
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const mode_t mode = (flags & O_CREAT) ? mode_t(va_arg(args, int)) : 0;
    return real(folder, path, flags, mode);
}

} // namespace

extern "C" {

int openat(int folder, const char* path, int flags, ...)
{
    static const auto real = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat"));
    va_list args;
    va_start(args, flags);
    const int fd = OpenNamed(real, folder, path, flags, args);
    va_end(args);
    return fd;
}

int openat64(int folder, const char* path, int flags, ...)
{
    static const auto real = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat64"));
    va_list args;
    va_start(args, flags);
    const int fd = OpenNamed(real, folder, path, flags, args);
    va_end(args);
    return fd;
}

int link(const char*, const char*)
{
    errno = EPERM;
    return -1;
}

int linkat(int, const char*, int, const char*, int)
{
    errno = EPERM;
    return -1;
}

int renameat2(int, const char*, int, const char*, unsigned)
{
    errno = EINVAL;
    return -1;
}

// The same operations asked of the kernel directly.
long syscall(long number, ...)
{
    if (number == SYS_link || number == SYS_linkat || number == SYS_renameat2) {
        errno = number == SYS_renameat2 ? EINVAL : EPERM;
        return -1;
    }
    using Syscall = long (*)(long, ...);
    static const auto real = reinterpret_cast<Syscall>(dlsym(RTLD_NEXT, "syscall"));
    va_list args;
    va_start(args, number);
    long a[6];
    for (long& value : a)
        value = va_arg(args, long);
    va_end(args);
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

} // extern "C"
