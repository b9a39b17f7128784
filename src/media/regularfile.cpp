#include "media/regularfile.h"

#include "util/nativenames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TFileKind KindOfFile(const QString& fileName)
{
    const QByteArray name = FileNameToBytes(fileName);
    if (name.contains('\0'))
        return TFileKind::Missing; // no name on the system holds a NUL
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return errno == EACCES ? TFileKind::Denied : errno == ENOENT || errno == ENOTDIR ? TFileKind::Missing
                                                                                         : TFileKind::Unreadable;
    if (S_ISDIR(info.st_mode))
        return TFileKind::Folder;
    if (!S_ISREG(info.st_mode))
        return TFileKind::Other;
    // A file we may not read is told apart here; O_NONBLOCK in case it became a pipe meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == EACCES || errno == EPERM ? TFileKind::Denied : TFileKind::Unreadable;
    ::close(fd);
    return TFileKind::Regular;
}
