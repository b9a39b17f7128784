#pragma once
// The output is written under a temporary name beside its final one and
// published only when complete, never replacing an existing file. The folder
// is held open, so a rename of it during the run changes nothing.

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

// An unnamed file: gone once closed, however the run ends. It holds bytes that a
// later stage turns into the output.
class ScratchFile {
public:
    ScratchFile() = default;
    explicit ScratchFile(int fd) : fd_(fd) {}
    ~ScratchFile();
    ScratchFile(ScratchFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ScratchFile& operator=(ScratchFile&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int Descriptor() const { return fd_; }
    // A name that opens it while it is open, for libraries that take a path.
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_ = -1;
};

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();                                 // removes the temporary file unless published
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Fails (with a message naming the file) when the output exists or its folder cannot take it.
    bool Create(const std::string& path, std::string& error);
    int Descriptor() const { return fd_; }
    bool Publish(std::string& error);
    // An unnamed file in the output's folder (so on its disk), after Create; one that
    // does not hold a descriptor, with `error` set, when the folder takes none.
    ScratchFile CreateScratch(std::string& error);
    void Discard();

    // Called when a signal ends the run: removes whatever is not the finished
    // output. True when the output had already been published whole. The caller then
    // ends the process: no publication starts after it.
    bool AbandonForSignal();

    const std::string& TemporaryPath() const { return tempPath_; }

private:
    bool PublishByPlaceholder(std::string& error);
    void RemoveUnpublished();

    std::mutex mutex_;
    std::string path_;
    std::string name_;                             // the output's name in its folder
    std::string tempName_;                         // the temporary file's name in the same folder
    std::string tempPath_;                         // for messages: the folder as it was named at the start
    bool placeholder_ = false;                     // our own empty file at the final name, while publishing
    int folderFd_ = -1;                            // names are created, published and removed relative to it
    int fd_ = -1;
    bool published_ = false;
    bool abandoned_ = false;
};

// The temporary name beside `path`: hidden, ending in ".part" so that it is
// never taken for output, and short enough for a folder that allows names of
// `nameMax` bytes whatever the output's name. Its six X are for mkstemps.
std::string TemporaryNameFor(const std::string& path, long nameMax);

// Ends the run in order on every signal whose default would end it: the
// temporary output is removed and the program exits with 128 + the signal,
// or 0 when the output was already complete. SIGUSR1 and SIGUSR2 are
// ignored. Construct it before any other thread so that all inherit the mask.
class SignalWatcher {
public:
    explicit SignalWatcher(OutputFile& output);
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

private:
    int signalFd_ = -1;
    int stopFd_ = -1;
    std::thread thread_;
};

bool WriteAt(int fd, const std::uint8_t* data, std::size_t size, std::int64_t offset);
bool ReadAt(int fd, std::uint8_t* data, std::size_t size, std::int64_t offset);
