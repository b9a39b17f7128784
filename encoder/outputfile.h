#pragma once
// The output is written under a temporary name beside its final one and
// published only when complete, never replacing an existing file.

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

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
    void Discard();

    // Called from the signal watcher: remove the temporary file, whatever state it is in.
    void RemoveOnSignal();

private:
    std::mutex mutex_;
    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    bool published_ = false;
};

// Turns SIGINT, SIGTERM and SIGHUP into an orderly end: the temporary output
// is removed and the program exits with 128 + the signal. Construct it before
// any other thread so that every thread inherits the blocked signals.
class SignalWatcher {
public:
    explicit SignalWatcher(OutputFile& output);
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

private:
    std::thread thread_;
};

bool WriteAt(int fd, const std::uint8_t* data, std::size_t size, std::int64_t offset);
bool ReadAt(int fd, std::uint8_t* data, std::size_t size, std::int64_t offset);
