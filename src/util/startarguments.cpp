#include "util/startarguments.h"

#include "util/nativenames.h"

#include <QDir>
#include <array>

namespace {

struct QtOption
{
    const char* name;
    bool takesValue;
};

// The options QApplication and its X11 platform take out of the command line itself.
constexpr std::array QtOptions{
    QtOption{"platform", true}, QtOption{"platformpluginpath", true}, QtOption{"platformtheme", true},
    QtOption{"plugin", true}, QtOption{"qwindowgeometry", true}, QtOption{"geometry", true},
    QtOption{"qwindowtitle", true}, QtOption{"title", true}, QtOption{"qwindowicon", true},
    QtOption{"icon", true}, QtOption{"session", true}, QtOption{"style", true},
    QtOption{"stylesheet", true}, QtOption{"display", true}, QtOption{"name", true},
    QtOption{"visual", true}, QtOption{"qmljsdebugger", true}, QtOption{"reverse", false},
    QtOption{"testability", false}, QtOption{"widgetcount", false}, QtOption{"nograb", false},
    QtOption{"dograb", false},
};

// Qt accepts its options after one dash or two, with the value in the same argument after
// "=" or in the next one. Returns how many arguments the option spans, 0 when it is not Qt's.
int QtOptionLength(const QString& arg)
{
    QString name = arg.mid(arg.startsWith(u"--") ? 2 : 1);
    const qsizetype equals = name.indexOf(u'=');
    const bool valueAttached = equals >= 0;
    if (valueAttached)
        name.truncate(equals);
    for (const QtOption& option : QtOptions)
        if (name == QLatin1String(option.name))
            return option.takesValue && !valueAttached ? 2 : 1;
    return 0;
}

const char* const UsageText =
    "Usage: zarvogui [OPTION]... [FILE|FOLDER]...\n"
    "Encodes audio files to AC-3 (ATSC A/52), one after another, with zarvo.exe.\n"
    "\n"
    "Each FILE ending in .wav or in an audio or video extension the encoder reads (.flac,\n"
    ".aiff, .w64, .caf, .wv, .m4a, .mp3, .wma, .opus, .ogg, .mkv, .mp4, .avi, .mov, .vob, .ts,\n"
    "...) is added to the list as if dropped on the window; a FOLDER adds such files in it and\n"
    "in its sub-folders, sorted by name. Other names, and pipes, devices and names of nothing,\n"
    "are skipped; the status bar counts them.\n"
    "\n"
    "  -h, --help       print this help and exit\n"
    "  -v, --version    print the version and exit\n"
    "  --               take every later argument as a file or folder name\n"
    "\n"
    "Qt's own options (-platform, -style, -display, ...) are accepted as well.\n";

} // namespace

StartArguments ParseStartArguments(const QStringList& args, const QString& workingFolder)
{
    StartArguments start;
    const QDir here(workingFolder);
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg.isEmpty())
            continue; // names no file; made absolute it would name the working folder
        if (optionsEnded || !arg.startsWith(u'-') || arg == u"-") {
            start.names << QDir::cleanPath(here.absoluteFilePath(arg));
        } else if (arg == u"--") {
            optionsEnded = true;
        } else if (arg == u"-h" || arg == u"--help") {
            // The first of help and version wins; neither needs the rest to make sense.
            if (start.action == TStartAction::OpenWindow)
                start.action = TStartAction::ShowHelp;
        } else if (arg == u"-v" || arg == u"--version") {
            if (start.action == TStartAction::OpenWindow)
                start.action = TStartAction::ShowVersion;
        } else if (const int length = QtOptionLength(arg)) {
            i += length - 1;
        } else {
            return {TStartAction::Misuse, {}, arg};
        }
    }
    return start;
}

QStringList ArgumentsOf(int argc, const char* const* argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << FileNameFromBytes(argv[i]); // a name that is not UTF-8 keeps its bytes
    return args;
}

StartAnswer AnswerWithoutWindow(const StartArguments& start)
{
    switch (start.action) {
    case TStartAction::ShowHelp:
        return {QString::fromLatin1(UsageText), false, 0};
    case TStartAction::ShowVersion:
        return {QStringLiteral("zarvogui " ZARVO_VERSION "\n"), false, 0};
    case TStartAction::Misuse:
        return {QStringLiteral("zarvogui: unknown option '%1'\n\n").arg(start.misuse) + QString::fromLatin1(UsageText),
                true, 2};
    case TStartAction::OpenWindow:
        break;
    }
    return {};
}
