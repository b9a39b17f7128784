#include "engine/inputfiles.h"

#include "util/filenames.h"
#include "util/nativenames.h"

#include <QCoreApplication>

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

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

bool IsAc3(const QString& name)
{
    return WideLowerCase(ExtractFileExt(name)) == u".ac3";
}

// Counts a name that is not a folder and not taken; true when it is taken.
bool TakeFile(const struct stat& info, const QString& name, SkippedNames& skipped)
{
    if (!S_ISREG(info.st_mode))
        ++skipped.notRegular;
    else if (HasInputExtension(name))
        return true;
    else if (IsAc3(name))
        ++skipped.ac3;
    else
        ++skipped.notAudio;
    return false;
}

// Read by the names' bytes, so that a name that is not valid UTF-8 is found and kept whole.
void CollectInputFiles(const QByteArray& folder, const QString& relative, QStringList& found, SkippedNames& skipped)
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
        if (stat(path.constData(), &info) != 0) {
            ++skipped.missing; // a link to nothing
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            struct stat link {};
            if (lstat(path.constData(), &link) == 0 && !S_ISLNK(link.st_mode))
                CollectInputFiles(path, relative + FileNameFromBytes(name) + u'/', found, skipped);
        } else if (TakeFile(info, FileNameFromBytes(name), skipped)) {
            found << relative + FileNameFromBytes(name);
        }
    }
}

} // namespace

bool HasWavExtension(const QString& name)
{
    return WideLowerCase(ExtractFileExt(name)) == u".wav";
}

const QStringList& MediaExtensions()
{
    // Not .ac3: a folder scan would take up the batch's own output.
    static const QStringList extensions{
        // audio
        "flac", "aif", "aiff", "aifc", "w64", "caf", "wv", "m4a", "m4b", "mp3", "mp2", "aac", "opus", "ogg", "oga",
        "mka", "wma", "ape", "mpc", "tta", "dts", "eac3", "ec3", "thd",
        // films and other containers with audio
        "mp4", "m4v", "mkv", "webm", "mov", "avi", "wmv", "asf", "flv", "3gp", "mpg", "mpeg", "m2v", "vob", "ts",
        "m2ts", "mts", "ogv", "mxf"};
    return extensions;
}

bool HasInputExtension(const QString& name)
{
    const QString extension = WideLowerCase(ExtractFileExt(name));
    return extension == u".wav" || (extension.size() > 1 && MediaExtensions().contains(extension.mid(1)));
}

QStringList InputFilesInFolder(const QString& folder, SkippedNames* skipped)
{
    const QString root = folder.endsWith(u'/') ? folder : folder + u'/';
    QStringList relative;
    SkippedNames passed;
    CollectInputFiles(FileNameToBytes(root.chopped(1).isEmpty() ? root : root.chopped(1)), QString(), relative, passed);
    if (skipped)
        *skipped += passed;
    std::sort(relative.begin(), relative.end(), TreeOrder);
    QStringList files;
    files.reserve(relative.size());
    for (const QString& name : relative)
        files << root + name;
    return files;
}

FoundInputs InputFilesFromNames(const QStringList& names)
{
    struct Named
    {
        QString name;
        struct stat info {};
        bool exists = false;
    };
    std::vector<Named> named;
    int folders = 0;
    for (QString name : names) {
        // A folder may come with a trailing separator; its own name is what counts.
        while (name.size() > 1 && name.endsWith(u'/'))
            name.chop(1);
        Named n{name};
        n.exists = stat(FileNameToBytes(name).constData(), &n.info) == 0;
        folders += n.exists && S_ISDIR(n.info.st_mode);
        named.push_back(std::move(n));
    }

    FoundInputs found;
    for (const Named& n : named) {
        if (!n.exists) {
            ++found.skipped.missing;
        } else if (S_ISDIR(n.info.st_mode)) {
            const QString own = n.name.endsWith(u'/') ? n.name : n.name + u'/';
            const QString base = folders > 1 && n.name != u"/" ? ExtractFilePath(n.name) : own;
            for (const QString& file : InputFilesInFolder(n.name, &found.skipped))
                found.entries.append({file, base});
        } else if (TakeFile(n.info, n.name, found.skipped)) {
            found.entries.append({n.name, QString()});
        }
    }
    return found;
}

SkippedNames& SkippedNames::operator+=(const SkippedNames& other)
{
    notAudio += other.notAudio;
    ac3 += other.ac3;
    notRegular += other.notRegular;
    missing += other.missing;
    notLocal += other.notLocal;
    return *this;
}

QString SkippedNamesLine(const SkippedNames& skipped)
{
    const std::pair<int, QString> reasons[] = {
        {skipped.notAudio, QCoreApplication::translate("SkippedNames", "not audio")},
        {skipped.ac3, QCoreApplication::translate("SkippedNames", "already AC-3")},
        {skipped.notRegular, QCoreApplication::translate("SkippedNames", "not a regular file")},
        {skipped.missing, QCoreApplication::translate("SkippedNames", "not found")},
        {skipped.notLocal, QCoreApplication::translate("SkippedNames", "not on this computer")},
    };
    QStringList named;
    QString only;
    for (const auto& [count, reason] : reasons)
        if (count > 0) {
            named << QStringLiteral("%1 (%2)").arg(reason).arg(count);
            only = reason;
        }
    if (named.isEmpty())
        return {};
    // One reason needs no count of its own.
    const QString why = named.size() == 1 ? only : named.join(QStringLiteral(", "));
    if (skipped.Total() == 1)
        return QCoreApplication::translate("SkippedNames", "1 file skipped: %1").arg(why);
    return QCoreApplication::translate("SkippedNames", "%n files skipped: %1", nullptr, skipped.Total()).arg(why);
}
