#pragma once
#include <QString>
#include <QStringList>

// The program's own command line, read before Qt looks for a display, so that help, version
// and misuse are answered without a window. Qt's own options (-platform, -style, ...) are
// left for QApplication.

enum class TStartAction { OpenWindow, ShowHelp, ShowVersion, Misuse };

struct StartArguments
{
    TStartAction action = TStartAction::OpenWindow;
    // File and folder names to add as if dropped, made absolute against the working folder.
    QStringList names;
    // For Misuse: the argument that was not understood.
    QString misuse;
};

// args: the arguments after the program's name.
StartArguments ParseStartArguments(const QStringList& args, const QString& workingFolder);

// The arguments of main() as text, the program's name left out.
QStringList ArgumentsOf(int argc, const char* const* argv);

// What to print when no window opens, where, and the exit code.
struct StartAnswer
{
    QString text;
    bool toStandardError = false;
    int exitCode = 0;
};
StartAnswer AnswerWithoutWindow(const StartArguments& start);
