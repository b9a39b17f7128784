#include "app/translations.h"

#include "app/qttranslations.h"

#include <QCoreApplication>
#include <QTranslator>
#include <memory>

namespace {

const QString Catalogue = QStringLiteral("zarvogui");
const QString Folder = QStringLiteral(":/i18n");

std::unique_ptr<QTranslator> ProgramTranslator(const QLocale& locale)
{
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(locale, Catalogue, QStringLiteral("_"), Folder))
        return translator;
    // A language without a translation of its own reads English; C and POSIX keep the design.
    if (locale.language() != QLocale::C && translator->load(Catalogue + QStringLiteral("_en"), Folder))
        return translator;
    return nullptr;
}

} // namespace

TLanguage LoadTranslations(QCoreApplication& app, const QLocale& locale)
{
    std::unique_ptr<QTranslator> translator = ProgramTranslator(locale);
    if (!translator)
        return TLanguage::Designed;
    const QLocale spoken(translator->language());
    translator->setParent(&app);
    QCoreApplication::installTranslator(translator.release());
    if (spoken.language() != QLocale::Russian)
        return TLanguage::English; // Qt's own texts are English already
    // Qt's dialogs speak the same language as the window, whatever else the locale lists.
    LoadQtTranslations(app, spoken);
    return TLanguage::Russian;
}
