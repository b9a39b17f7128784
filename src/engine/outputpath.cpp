#include "engine/outputpath.h"

#include "util/filenames.h"

QString OutputPathFor(const QString& outputFolder, const QString& inputPath, qint32 job)
{
    static const QString Extension = QStringLiteral(".ac3");
    const QString path = outputFolder + ChangeFileExt(ExtractFileName(inputPath), Extension);
    if (!FileExists(path))
        return path;
    return path.chopped(Extension.size()) + QStringLiteral(" - ") + QString::number(qint64(job) + 1) + Extension;
}
