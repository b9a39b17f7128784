#include "app/qttranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

// Qt's own buttons follow the locale; needs Qt's translations (qt6-translations-l10n).
class TestQtTranslations : public QObject
{
    Q_OBJECT

    static QStringList buttonTexts()
    {
        QDialogButtonBox box(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
        return {box.button(QDialogButtonBox::Open)->text(), box.button(QDialogButtonBox::Cancel)->text()};
    }

private slots:
    void englishWithoutTranslations()
    {
        QVERIFY(!LoadQtTranslations(*qApp, QLocale::c()));
        QCOMPARE(buttonTexts(), (QStringList{"Open", "Cancel"}));
    }

    void russianLocaleGivesRussianButtons()
    {
        QVERIFY2(LoadQtTranslations(*qApp, QLocale(QLocale::Russian, QLocale::Russia)),
                 "Qt's Russian translations were not found (package qt6-translations-l10n)");
        QCOMPARE(buttonTexts(), (QStringList{QString::fromUtf8("Открыть"), QString::fromUtf8("Отмена")}));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
