#include "app/UMain.h"
#include "app/designfont.h"
#include "app/translations.h"
#include "util/nativenames.h"
#include "util/startarguments.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv)
{
    // Read before QApplication exists: help, version and misuse need no display.
    const StartArguments start = ParseStartArguments(ArgumentsOf(argc, argv), QDir::currentPath());
    if (start.action != TStartAction::OpenWindow) {
        const StartAnswer answer = AnswerWithoutWindow(start);
        std::fputs(answer.text.toLocal8Bit().constData(), answer.toStandardError ? stderr : stdout);
        return answer.exitCode;
    }

    QApplication app(argc, argv);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("zarvogui"));
    LoadTranslations(app, QLocale::system());
    ApplyDesignFont();
    TMainForm MainForm;
    QList<QUrl> dropped;
    for (const QString& name : start.names)
        dropped << UrlFromFileName(name);
    MainForm.WMDropFiles(dropped);
    MainForm.show();
    return app.exec();
}
