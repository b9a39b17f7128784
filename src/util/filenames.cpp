#include "util/filenames.h"

#include <QFileInfo>

namespace {

qsizetype ExtensionDot(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > name.lastIndexOf(u'/') ? dot : -1;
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
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}
