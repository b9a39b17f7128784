#include "engine/outputpath.h"

#include "util/filenames.h"

#include <QCoreApplication>

QString OutputFolderFor(const QString& folderText, const QString& inputPath)
{
    if (folderText.isEmpty())
        return ExtractFilePath(inputPath);
    return folderText.endsWith(u'/') ? folderText : folderText + u'/';
}

QString FreeOutputPath(const QString& path, qint64 firstNumber, const std::function<bool(const QString&)>& taken)
{
    if (!taken(path))
        return path;
    const QString extension = ExtractFileExt(path);
    const QString stem = path.chopped(extension.size()) + QStringLiteral(" - ");
    for (qint64 n = firstNumber;; ++n) {
        const QString numbered = stem + QString::number(n) + extension;
        if (!taken(numbered))
            return numbered;
    }
}

QString PlainOutputPathFor(const QString& folderText, const TInputEntry& entry, const QString& extension)
{
    const QString below = folderText.isEmpty() ? QString() : entry.RelativeFolder();
    return OutputFolderFor(folderText, entry.file) + below + ChangeFileExt(ExtractFileName(entry.file), extension);
}

QString PlainOutputPathFor(const QString& folderText, const QString& inputPath, const QString& extension)
{
    return PlainOutputPathFor(folderText, TInputEntry{inputPath, QString()}, extension);
}

QString OutputPathFor(const QString& folderText, const TInputEntry& entry, qint32 job, const QString& extension)
{
    return FreeOutputPath(PlainOutputPathFor(folderText, entry, extension), qint64(job) + 1, FileExists);
}

QString OutputPathFor(const QString& folderText, const QString& inputPath, qint32 job, const QString& extension)
{
    return OutputPathFor(folderText, TInputEntry{inputPath, QString()}, job, extension);
}

QString MakeOutputFolderFor(const QString& outputPath)
{
    const QString folder = ExtractFilePath(outputPath);
    if (folder.isEmpty() || IsFolder(folder))
        return {};
    const QString failure = MakeFolders(folder);
    if (failure.isEmpty())
        return {};
    return QCoreApplication::translate("OutputPath", "Cannot create the folder %1: %2").arg(folder, failure);
}
