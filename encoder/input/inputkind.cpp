#include "input/inputkind.h"

#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool NamedWav(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string extension = path.substr(path.size() - 4);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".wav";
}

} // namespace

bool ReadAsWav(const std::string& path)
{
    if (NamedWav(path))
        return true;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat info {};
    char head[12] = {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const bool whole = regular && pread(fd, head, sizeof head, 0) == ssize_t(sizeof head);
    close(fd);
    if (!regular)
        return true;
    if (!whole)
        return false;
    const bool riff = std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RIFX", 4) == 0 ||
                      std::memcmp(head, "RF64", 4) == 0 || std::memcmp(head, "BW64", 4) == 0;
    return riff && std::memcmp(head + 8, "WAVE", 4) == 0;
}
