#include "app/UMain.h"
#include "app/designfont.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ApplyDesignFont();
    TMainForm MainForm;
    MainForm.show();
    return app.exec();
}
