#pragma once
// A nameless temporary file for decoded samples: it vanishes when the encoder
// ends, however it ends, and is read back by the path of its descriptor.

#include <string>

class TemporarySamples {
public:
    TemporarySamples();   // in $TMPDIR, else /tmp
    ~TemporarySamples();
    TemporarySamples(const TemporarySamples&) = delete;
    TemporarySamples& operator=(const TemporarySamples&) = delete;

    int Descriptor() const { return fd_; }
    std::string Path() const;               // "/proc/self/fd/N", for the reader to open again
    const std::string& Error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};
