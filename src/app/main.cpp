#include "app/UMain.h"
#include "app/designfont.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Desktops match the window, its launcher progress and its notifications to zarvogui.desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("zarvogui"));
    ApplyDesignFont();
    TMainForm MainForm;
    MainForm.show();
    return app.exec();
}
