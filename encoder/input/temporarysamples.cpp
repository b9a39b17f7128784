#include "temporarysamples.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

TemporarySamples::TemporarySamples()
{
    const char* dir = std::getenv("TMPDIR");
    const std::string folder = dir && *dir ? dir : "/tmp";
    fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0)
        return;
    // File systems without nameless files: a named one, unlinked at once.
    std::string name = folder + "/zarvo-samples-XXXXXX";
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0)
        unlink(name.c_str());
    else
        error_ = "cannot make a temporary file in " + folder + " for the decoded samples (" + std::strerror(errno) + ")";
}

TemporarySamples::~TemporarySamples()
{
    if (fd_ >= 0)
        close(fd_);
}

std::string TemporarySamples::Path() const { return "/proc/self/fd/" + std::to_string(fd_); }
