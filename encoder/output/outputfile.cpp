#include "output/outputfile.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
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

std::string Reason() { return std::string(" (") + std::strerror(errno) + ")"; }

// Errors that say the file system has no such operation, not that the name is taken.
bool Unsupported(int error)
{
    return error == EPERM || error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
           error == EMLINK;
}

// Best effort: the new name lasts a power cut only once the folder is on disk.
void SyncFolder(int folderFd)
{
    const int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Fills the six X before ".part" and creates the file there, never over another.
int CreateTemporary(int folderFd, std::string& name)
{
    std::random_device random;
    const std::size_t xs = name.size() - 5 - 6;
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = 0; i < 6; ++i)
            name[xs + i] = kLetters[random() % (sizeof kLetters - 1)];
        const int fd = openat(folderFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

sigset_t WatchedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                       SIGIO, SIGPWR, SIGSTKFLT, SIGUSR1, SIGUSR2})
        sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&set, signal);
    return set;
}

} // namespace

std::string TemporaryNameFor(const std::string& path, long nameMax)
{
    constexpr std::size_t kAdded = 1 + 7 + 5; // ".", ".XXXXXX", ".part"
    std::string name = NameOf(path);
    const std::size_t room = nameMax > long(kAdded) ? std::size_t(nameMax) - kAdded : 1;
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut; // not inside a UTF-8 character
        name.resize(cut);
    }
    return FolderOf(path) + "/." + name + ".XXXXXX.part";
}

ScratchFile::~ScratchFile()
{
    if (fd_ >= 0)
        close(fd_);
}

OutputFile::~OutputFile() { Discard(); }

ScratchFile OutputFile::CreateScratch(std::string& error)
{
    std::lock_guard lock(mutex_);
    int fd = openat(folderFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a name of our own, removed at once.
        const long nameMax = fpathconf(folderFd_, _PC_NAME_MAX);
        std::string name = NameOf(TemporaryNameFor(path_, nameMax > 0 ? nameMax : 255));
        fd = CreateTemporary(folderFd_, name);
        if (fd >= 0)
            unlinkat(folderFd_, name.c_str(), 0);
    }
    if (fd < 0)
        error = path_ + ": cannot write in the output folder " + FolderOf(path_) + Reason();
    return ScratchFile(fd);
}

bool OutputFile::Create(const std::string& path, std::string& error)
{
    const std::string folder = FolderOf(path);
    // The folder is held open: whatever it is renamed to, the output goes there.
    const int folderFd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        error = path + ": the output folder " + folder + " does not exist";
        return false;
    }
    const std::string name = NameOf(path);
    struct stat info {};
    if (fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        error = S_ISDIR(info.st_mode) ? path + ": is a folder, not an output file name"
                                      : path + ": the output file already exists";
        close(folderFd);
        return false;
    }
    const long nameMax = fpathconf(folderFd, _PC_NAME_MAX);
    std::string tempName = NameOf(TemporaryNameFor(path, nameMax > 0 ? nameMax : 255));
    const int fd = CreateTemporary(folderFd, tempName);
    if (fd < 0) {
        error = path + ": cannot write in the output folder " + folder + Reason();
        close(folderFd);
        return false;
    }
    std::lock_guard lock(mutex_);
    path_ = path;
    name_ = name;
    tempName_ = tempName;
    tempPath_ = folder + "/" + tempName;
    folderFd_ = folderFd;
    fd_ = fd;
    return true;
}

bool OutputFile::Publish(std::string& error)
{
    std::lock_guard lock(mutex_);
    // A signal's thread is ending the process: a failure told here would be false.
    while (abandoned_)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    const bool synced = fsync(fd_) == 0;
    const int syncError = errno;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed) {
        errno = synced ? errno : syncError;
        error = path_ + ": cannot finish writing" + Reason();
        return false;
    }
    // A hard link never replaces; where there are none, a rename that does not replace.
    bool done = linkat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str(), 0) == 0;
    if (!done && Unsupported(errno))
        done = renameat2(folderFd_, tempName_.c_str(), folderFd_, name_.c_str(), RENAME_NOREPLACE) == 0;
    if (!done && Unsupported(errno))
        return PublishByPlaceholder(error);
    if (!done) {
        error = errno == EEXIST ? path_ + ": the output file already exists (created while encoding)"
                                : path_ + ": cannot publish the output" + Reason();
        return false;
    }
    unlinkat(folderFd_, tempName_.c_str(), 0); // after a rename it is already gone
    published_ = true;
    SyncFolder(folderFd_);
    return true;
}

// For file systems with neither: claim the name with an exclusive create, then
// rename over our own empty file.
bool OutputFile::PublishByPlaceholder(std::string& error)
{
    const int fd = openat(folderFd_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno == EEXIST ? path_ + ": the output file already exists (created while encoding)"
                                : path_ + ": cannot publish the output" + Reason();
        return false;
    }
    close(fd);
    placeholder_ = true;
    if (renameat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str()) != 0) {
        error = path_ + ": cannot publish the output" + Reason();
        unlinkat(folderFd_, name_.c_str(), 0);
        placeholder_ = false;
        return false;
    }
    placeholder_ = false;
    published_ = true;
    SyncFolder(folderFd_);
    return true;
}

void OutputFile::RemoveUnpublished()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (!published_ && !tempName_.empty())
        unlinkat(folderFd_, tempName_.c_str(), 0);
    if (placeholder_)
        unlinkat(folderFd_, name_.c_str(), 0);
    placeholder_ = false;
    tempName_.clear();
    tempPath_.clear();
    if (folderFd_ >= 0)
        close(folderFd_);
    folderFd_ = -1;
}

void OutputFile::Discard()
{
    std::lock_guard lock(mutex_);
    RemoveUnpublished();
}

bool OutputFile::AbandonForSignal()
{
    std::lock_guard lock(mutex_); // waits for a publication under way to end either way
    abandoned_ = true;            // and none starts while the caller ends the process
    // Only the names go: the descriptors stay open until the process ends, so that workers
    // still writing see no error of their own before the signal's line.
    if (!published_ && !tempName_.empty())
        unlinkat(folderFd_, tempName_.c_str(), 0);
    if (placeholder_)
        unlinkat(folderFd_, name_.c_str(), 0);
    placeholder_ = false;
    tempName_.clear();
    return published_;
}

SignalWatcher::SignalWatcher(OutputFile& output)
{
    const sigset_t set = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signalFd_ = signalfd(-1, &set, SFD_CLOEXEC);
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (signalFd_ < 0 || stopFd_ < 0) {
        std::perror("error: cannot watch signals");
        _exit(4);
    }
    thread_ = std::thread([&output, signalFd = signalFd_, stopFd = stopFd_] {
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        while (poll(fds, 2, -1) >= 0 || errno == EINTR) {
            if (fds[1].revents)
                return;
            signalfd_siginfo info {};
            if (!(fds[0].revents & POLLIN) || read(signalFd, &info, sizeof info) != sizeof info)
                continue;
            const int signal = int(info.ssi_signo);
            if (signal == SIGUSR1 || signal == SIGUSR2)
                continue; // meant for no one here
            if (output.AbandonForSignal()) {
                std::fprintf(stderr, "warning: signal %d arrived after the output was complete\n", signal);
                _exit(0);
            }
            std::fprintf(stderr, "error: interrupted by signal %d: the output was not written\n", signal);
            _exit(128 + signal);
        }
    });
}

SignalWatcher::~SignalWatcher()
{
    const std::uint64_t one = 1;
    if (write(stopFd_, &one, sizeof one) == sizeof one)
        thread_.join();
    else
        thread_.detach();
    close(signalFd_);
    close(stopFd_);
}

namespace {

// Repeats a positioned read or write until `size` bytes are done: false on an error or an end.
template <typename Byte, typename Call>
bool Whole(Call call, int fd, Byte* data, std::size_t size, std::int64_t offset)
{
    while (size > 0) {
        const ssize_t n = call(fd, data, size, offset);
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

} // namespace

bool WriteAt(int fd, const std::uint8_t* data, std::size_t size, std::int64_t offset)
{
    return Whole(pwrite, fd, data, size, offset);
}

bool ReadAt(int fd, std::uint8_t* data, std::size_t size, std::int64_t offset)
{
    return Whole(pread, fd, data, size, offset);
}
