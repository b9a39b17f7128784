#include "engine/inputfiles.h"

#include "util/filenames.h"
#include "util/nativenames.h"

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace {

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QStringView DigitRun(QStringView text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    return text.mid(from, end - from);
}

int CompareNumbers(QStringView x, QStringView y)
{
    while (x.size() > 1 && x.front() == u'0')
        x = x.mid(1);
    while (y.size() > 1 && y.front() == u'0')
        y = y.mid(1);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

// Numbers by value ("track 2" before "track 10"), the rest regardless of letter case; the same
// in every locale (the C locale's collation knows no numbers). Names equal by that still get
// one fixed order.
int CompareNames(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const QStringView x = DigitRun(a, i);
            const QStringView y = DigitRun(b, j);
            if (const int c = CompareNumbers(x, y))
                return c;
            i += x.size();
            j += y.size();
            continue;
        }
        const char32_t x = a[i].toCaseFolded().unicode();
        const char32_t y = b[j].toCaseFolded().unicode();
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return a.compare(b);
}

// Compares relative paths a folder at a time, so that a sub-folder's files stay together.
bool TreeOrder(const QString& a, const QString& b)
{
    const QStringList left = a.split(u'/');
    const QStringList right = b.split(u'/');
    for (qsizetype k = 0; k < left.size() && k < right.size(); ++k)
        if (const int c = CompareNames(left[k], right[k]))
            return c < 0;
    return left.size() < right.size();
}

struct FolderCloser
{
    void operator()(DIR* dir) const { closedir(dir); }
};

// Read by the names' bytes, so that a name that is not valid UTF-8 is found and kept whole.
void CollectWavFiles(const QByteArray& folder, const QString& relative, QStringList& found)
{
    const std::unique_ptr<DIR, FolderCloser> dir(opendir(folder.constData()));
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.'))
            continue; // hidden, and the folder itself and its parent
        const QByteArray path = folder + '/' + name;
        struct stat info {};
        if (stat(path.constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            struct stat link {};
            if (lstat(path.constData(), &link) == 0 && !S_ISLNK(link.st_mode))
                CollectWavFiles(path, relative + FileNameFromBytes(name) + u'/', found);
        } else if (S_ISREG(info.st_mode) && HasWavExtension(FileNameFromBytes(name))) {
            found << relative + FileNameFromBytes(name);
        }
    }
}

} // namespace

bool HasWavExtension(const QString& name)
{
    return WideLowerCase(ExtractFileExt(name)) == u".wav";
}

QStringList WavFilesInFolder(const QString& folder)
{
    const QString root = folder.endsWith(u'/') ? folder : folder + u'/';
    QStringList relative;
    CollectWavFiles(FileNameToBytes(root.chopped(1).isEmpty() ? root : root.chopped(1)), QString(), relative);
    std::sort(relative.begin(), relative.end(), TreeOrder);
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
        if (IsFolder(name))
            files += WavFilesInFolder(name);
        else if (HasWavExtension(name))
            files << name;
    }
    return files;
}
