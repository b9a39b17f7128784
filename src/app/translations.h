#pragma once
#include <QLocale>

class QCoreApplication;

// The languages the window speaks. Designed: the texts as the window was drawn, Russian
// captions and English messages, untranslated (the C and POSIX locales, what scripts see).
enum class TLanguage { Designed, Russian, English };

// Installs the program's translation, and Qt's own for its dialogs, for the locale; both owned
// by the application. Qt's rules pick among the locale's languages (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG): Russian when it is the first one translated, English for any other
// language, nothing under C or POSIX. Gives the language chosen.
TLanguage LoadTranslations(QCoreApplication& app, const QLocale& locale);
