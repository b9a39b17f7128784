#include "app/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

bool LoadQtTranslations(QCoreApplication& app, const QLocale& locale)
{
    auto translator = std::make_unique<QTranslator>();
    // "qt" is the catalogue that pulls in qtbase's file and those of the other modules.
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    translator->setParent(&app);
    return QCoreApplication::installTranslator(translator.release());
}
