#include "engine/outputpath.h"

#include "util/filenames.h"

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

QString PlainOutputPathFor(const QString& folderText, const QString& inputPath, const QString& extension)
{
    return OutputFolderFor(folderText, inputPath) + ChangeFileExt(ExtractFileName(inputPath), extension);
}

QString OutputPathFor(const QString& folderText, const QString& inputPath, qint32 job, const QString& extension)
{
    return FreeOutputPath(PlainOutputPathFor(folderText, inputPath, extension), qint64(job) + 1, FileExists);
}
