#include "util/filenames.h"

#include "util/nativenames.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

qsizetype ExtensionDot(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > name.lastIndexOf(u'/') ? dot : -1;
}

// The type of what the path names, links followed, by the name's own bytes; 0 when nothing.
mode_t EntryType(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || stat(FileNameToBytes(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & S_IFMT;
}

} // namespace

QString ExtractFilePath(const QString& name)
{
    return name.left(name.lastIndexOf(u'/') + 1);
}

QString ExtractFileName(const QString& name)
{
    return name.mid(name.lastIndexOf(u'/') + 1);
}

QString ExtractFileExt(const QString& name)
{
    const qsizetype dot = ExtensionDot(name);
    return dot < 0 ? QString() : name.mid(dot);
}

QString ChangeFileExt(const QString& name, const QString& ext)
{
    const qsizetype dot = ExtensionDot(name);
    return (dot < 0 ? name : name.left(dot)) + ext;
}

QString WideLowerCase(const QString& text)
{
    return text.toLower();
}

bool FileExists(const QString& path)
{
    const mode_t type = EntryType(path);
    return type != 0 && type != S_IFDIR;
}

bool IsFolder(const QString& path)
{
    return EntryType(path) == S_IFDIR;
}

QString MakeFolders(const QString& path)
{
    const QByteArray bytes = FileNameToBytes(path);
    // Each folder from the top down; one that is already there is passed.
    for (qsizetype end = bytes.indexOf('/', 1); ; end = bytes.indexOf('/', end + 1)) {
        const QByteArray folder = end < 0 ? bytes : bytes.left(end);
        if (!folder.isEmpty() && mkdir(folder.constData(), 0777) != 0 && errno != EEXIST)
            return QString::fromLocal8Bit(std::strerror(errno));
        if (end < 0)
            break;
    }
    return IsFolder(path) ? QString() : QString::fromLocal8Bit(std::strerror(ENOTDIR));
}
