// Loaded into zarvo.exe with LD_PRELOAD by the tests: a file system with
// neither hard links nor renames that refuse to replace (FAT, some shares).
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <sys/syscall.h>

extern "C" {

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
