#include "app/designfont.h"

#include <QApplication>
#include <QFont>

void ApplyDesignFont()
{
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 8));
}
