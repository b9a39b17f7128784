#pragma once
#include <QLocale>

class QCoreApplication;

// Loads Qt's own translations (the buttons of file dialogs and message boxes) for the locale,
// owned by the application. True when found.
bool LoadQtTranslations(QCoreApplication& app, const QLocale& locale);
