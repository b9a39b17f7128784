// The real message box behind the dialog seam, answered the way a user would.
#include "app/userdialogs.h"
#include "util/nativenames.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Takes the URLs QDesktopServices would hand to the file manager.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

namespace {

// Once the box is up: its texts, then a click on the button with that caption.
void answerBox(const QString& button, QStringList& texts)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, button, &texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        texts = QStringList{box->text(), box->informativeText()};
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button)
                b->click();
    });
    poll->start(10);
}

} // namespace

// A desktop without a file manager.
class NoFileManager : public TUserDialogs
{
protected:
    bool ShowInFileManager(const QString&) override { return false; }
};

class TestUserDialogs : public QObject
{
    Q_OBJECT

private:
    UrlCatcher catcher;

private slots:
    void initTestCase() { QDesktopServices::setUrlHandler("file", &catcher, "open"); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }
    void init() { catcher.opened.clear(); }

    void theFolderButtonOpensTheFolder_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Open Folder") << QByteArray("/out/альбом/") << "Open Folder" << true;
        QTest::newRow("OK") << QByteArray("/out/") << "OK" << false;
        QTest::newRow("a folder name that is not UTF-8") << QByteArray("/out/\xFF/") << "Open Folder" << true;
    }

    void theFolderButtonOpensTheFolder()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QString, pressed);
        QFETCH(bool, opens);
        TUserDialogs dialogs;
        dialogs.setNextInformative("1 file written to " + FileNameFromBytes(folder));
        dialogs.setNextFolder(FileNameFromBytes(folder));
        QStringList texts;
        answerBox(pressed, texts);
        dialogs.Message(nullptr, QMessageBox::NoIcon, "Information", "Encoding finished successfully !");
        QCOMPARE(texts.value(0), QStringLiteral("Encoding finished successfully !"));
        QCOMPARE(texts.value(1), "1 file written to " + FileNameFromBytes(folder));
        QCOMPARE(catcher.opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(QByteArray::fromPercentEncoding(catcher.opened[0].path(QUrl::FullyEncoded).toLatin1()), folder);

        // The extras were for that message only.
        answerBox("OK", texts);
        dialogs.Message(nullptr, QMessageBox::NoIcon, "Information", "next");
        QCOMPARE(texts.value(1), QString());
    }

    // Open Folder that nothing can answer says so, rather than doing nothing visible.
    void noFileManagerIsToldInAMessage()
    {
        NoFileManager dialogs;
        dialogs.setNextFolder("/out/");
        QStringList texts;
        QStringList told;
        answerBox("Open Folder", texts);
        // The second box comes up once the first has gone.
        QTimer second;
        connect(&second, &QTimer::timeout, &second, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->text() == "Encoding finished successfully !")
                return;
            second.stop();
            told = QStringList{box->text(), QString::number(box->icon())};
            box->button(QMessageBox::Ok)->click();
        });
        second.start(10);
        dialogs.Message(nullptr, QMessageBox::NoIcon, "Information", "Encoding finished successfully !");
        QCOMPARE(texts.value(0), QStringLiteral("Encoding finished successfully !"));
        QCOMPARE(told, (QStringList{"No file manager could be started to show /out/.",
                                    QString::number(QMessageBox::Warning)}));
    }
};

QTEST_MAIN(TestUserDialogs)
#include "tst_userdialogs.moc"
