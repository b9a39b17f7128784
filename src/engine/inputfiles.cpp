#include "engine/inputfiles.h"

#include "util/filenames.h"

#include <QCollator>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

namespace {

// Compares relative paths a folder at a time, so that a sub-folder's files stay together.
class TreeOrder
{
public:
    TreeOrder()
    {
        m_names.setNumericMode(true);
        m_names.setCaseSensitivity(Qt::CaseInsensitive);
    }

    bool operator()(const QString& a, const QString& b) const
    {
        const QStringList left = a.split(u'/');
        const QStringList right = b.split(u'/');
        for (qsizetype i = 0; i < left.size() && i < right.size(); ++i) {
            if (const int c = Compare(left[i], right[i]))
                return c < 0;
        }
        return left.size() < right.size();
    }

private:
    int Compare(const QString& a, const QString& b) const
    {
        const int c = m_names.compare(a, b);
        // Names the collator takes as equal ("a.wav", "A.wav") still get one fixed order.
        return c ? c : a.compare(b);
    }

    QCollator m_names;
};

} // namespace

bool HasWavExtension(const QString& name)
{
    return WideLowerCase(ExtractFileExt(name)) == u".wav";
}

QStringList WavFilesInFolder(const QString& folder)
{
    const QString root = folder.endsWith(u'/') ? folder : folder + u'/';
    QStringList relative;
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (HasWavExtension(path))
            relative << path.mid(root.size());
    }
    std::sort(relative.begin(), relative.end(), TreeOrder());
    QStringList files;
    files.reserve(relative.size());
    for (const QString& name : relative)
        files << root + name;
    return files;
}

QStringList WavFilesFromNames(const QStringList& names)
{
    QStringList files;
    for (QString name : names) {
        // A folder may come with a trailing separator; its own name is what counts.
        while (name.size() > 1 && name.endsWith(u'/'))
            name.chop(1);
        if (QFileInfo(name).isDir())
            files += WavFilesInFolder(name);
        else if (HasWavExtension(name))
            files << name;
    }
    return files;
}
