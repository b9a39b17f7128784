#include "outputfile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Renames without replacing, for file systems that have no hard links.
int RenameNoReplace(const char* from, const char* to)
{
#ifdef SYS_renameat2
    return int(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 1 /* RENAME_NOREPLACE */));
#else
    errno = EINVAL;
    return -1;
#endif
}

sigset_t WatchedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGUSR1); // only ever sent by the watcher's owner, to stop it
    return set;
}

} // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Create(const std::string& path, std::string& error)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) {
        error = path + ": the output file already exists";
        return false;
    }
    const std::string folder = FolderOf(path);
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = path + ": the output folder " + folder + " does not exist";
        return false;
    }
    std::string name = folder + "/." + NameOf(path) + ".XXXXXX.part";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = mkstemps(buffer.data(), 5);
    if (fd < 0) {
        error = path + ": cannot write in the output folder " + folder + " (" + std::strerror(errno) + ")";
        return false;
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::lock_guard lock(mutex_);
    path_ = path;
    tempPath_ = buffer.data();
    fd_ = fd;
    return true;
}

bool OutputFile::Publish(std::string& error)
{
    std::lock_guard lock(mutex_);
    if (fsync(fd_) != 0 || close(fd_) != 0) {
        error = path_ + ": cannot finish writing (" + std::strerror(errno) + ")";
        fd_ = -1;
        return false;
    }
    fd_ = -1;
    int rc = link(tempPath_.c_str(), path_.c_str());
    if (rc != 0 && errno != EEXIST)
        rc = RenameNoReplace(tempPath_.c_str(), path_.c_str());
    if (rc != 0) {
        error = errno == EEXIST ? path_ + ": the output file already exists (created while encoding)"
                                : path_ + ": cannot publish the output (" + std::strerror(errno) + ")";
        return false;
    }
    unlink(tempPath_.c_str()); // after a rename it is already gone
    published_ = true;
    return true;
}

void OutputFile::Discard()
{
    std::lock_guard lock(mutex_);
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (!published_ && !tempPath_.empty())
        unlink(tempPath_.c_str());
    tempPath_.clear();
}

void OutputFile::RemoveOnSignal()
{
    std::lock_guard lock(mutex_);
    if (!published_ && !tempPath_.empty())
        unlink(tempPath_.c_str());
    tempPath_.clear();
}

SignalWatcher::SignalWatcher(OutputFile& output)
{
    const sigset_t set = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    thread_ = std::thread([&output, set] {
        int signal = 0;
        while (sigwait(&set, &signal) == 0) {
            if (signal == SIGUSR1)
                return;
            output.RemoveOnSignal();
            std::fprintf(stderr, "error: interrupted by signal %d: the output was not written\n", signal);
            std::fflush(stderr);
            _exit(128 + signal);
        }
    });
}

SignalWatcher::~SignalWatcher()
{
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
}

bool WriteAt(int fd, const std::uint8_t* data, std::size_t size, std::int64_t offset)
{
    while (size > 0) {
        const ssize_t n = pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
        offset += n;
    }
    return true;
}

bool ReadAt(int fd, std::uint8_t* data, std::size_t size, std::int64_t offset)
{
    while (size > 0) {
        const ssize_t n = pread(fd, data, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
        offset += n;
    }
    return true;
}
