#include "dialogs/OpenDirDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Runs `act` on the folder dialog as soon as Execute() shows it. A dialog that `act`
// leaves open (a failed check) is cancelled so that the test goes on.
void answerDialog(std::function<void(QFileDialog&)> act)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        const QPointer<QFileDialog> dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(*dialog);
        if (dialog && dialog->isVisible())
            dialog->reject();
    });
    poll->start(10);
}

QAbstractItemView* shownView(QFileDialog& dialog)
{
    for (auto* view : dialog.findChildren<QAbstractItemView*>())
        if (view->isVisible() && (view->objectName() == "listView" || view->objectName() == "treeView"))
            return view;
    return nullptr;
}

// Clicks (or double-clicks) the entry of `path` in the dialog's file view.
void clickEntry(QFileDialog& dialog, const QString& path, bool doubleClick = false)
{
    QAbstractItemView* view = shownView(dialog);
    QVERIFY(view);
    auto* model = qobject_cast<QFileSystemModel*>(view->model());
    QVERIFY(model);
    QTRY_VERIFY(model->index(path).isValid() && !view->visualRect(model->index(path)).isEmpty());
    const QPoint at = view->visualRect(model->index(path)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    if (doubleClick)
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

void confirm(QFileDialog& dialog)
{
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    QVERIFY(buttons);
    QPushButton* accept = buttons->button(QDialogButtonBox::Open);
    QVERIFY(accept);
    QTRY_VERIFY(accept->isEnabled());
    QTest::mouseClick(accept, Qt::LeftButton);
}

void cancel(QFileDialog& dialog)
{
    QTest::keyClick(&dialog, Qt::Key_Escape);
}

QString shownFolder(const QFileDialog& dialog)
{
    return dialog.directory().absolutePath();
}

} // namespace

class TestOpenDirDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void flagRule_data();
    void flagRule();
    void flagsShapeTheBrowser_data();
    void flagsShapeTheBrowser();
    void firstUseCancelled();
    void confirm_data();
    void confirm();
    void nextBrowseOpensOnConfirmedFolder();
    void onChangeFollowsSelection();
    void instancesBrowseIndependently();
    void ownerClosedDuringBrowse();

private:
    QTemporaryDir tree;
    QString folder(const QString& name) const { return tree.path() + '/' + name; }
};

void TestOpenDirDialog::initTestCase()
{
    QVERIFY(tree.isValid());
    for (const QString& name : {u"inner"_qs, u"a"_qs, u"b"_qs, u"папка с пробелом"_qs})
        QVERIFY(QDir(tree.path()).mkdir(name));
    QVERIFY(QDir(folder("a")).mkdir("deeper"));
    QFile file(folder("song.wav"));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TestOpenDirDialog::flagRule_data()
{
    QTest::addColumn<QList<int>>("options");   // assigned in turn
    QTest::addColumn<QList<int>>("optionsEx"); // assigned in turn, after the options
    QTest::addColumn<quint32>("flags");

    QTest::newRow("ShowDir and ShowFiles") << QList<int>{odShowDir | odShowFiles} << QList<int>{} << 0x4001u;
    QTest::newRow("then the empty set keeps both") << QList<int>{odShowDir | odShowFiles, 0} << QList<int>{} << 0x4001u;
    QTest::newRow("computer then printer add up") << QList<int>{odShowComputer, odShowPrinter} << QList<int>{} << 0x3000u;
    QTest::newRow("every option") << QList<int>{0x0F} << QList<int>{} << 0x7001u;
    QTest::newRow("extended dialog") << QList<int>{} << QList<int>{odxShowExtendDlg} << 0x0050u;
    QTest::newRow("extended dialog, then the empty set keeps it") << QList<int>{} << QList<int>{odxShowExtendDlg, 0} << 0x0050u;
    QTest::newRow("empty OptionsEx on a new instance") << QList<int>{} << QList<int>{0} << 0u;
    QTest::newRow("empty Options on a new instance") << QList<int>{0} << QList<int>{} << 0u;
    QTest::newRow("both kinds") << QList<int>{odShowDir | odShowFiles} << QList<int>{odxShowExtendDlg} << 0x4051u;
}

void TestOpenDirDialog::flagRule()
{
    QFETCH(QList<int>, options);
    QFETCH(QList<int>, optionsEx);
    QFETCH(quint32, flags);

    TOpenDirDialog browser;
    QCOMPARE(browser.ulFlags(), 0u);
    for (int set : options)
        browser.setOptions(TOpenDirOptions(set));
    for (int set : optionsEx)
        browser.setOptionsEx(TOpenDirOptionsEx(set));
    QCOMPARE(browser.ulFlags(), flags);
    if (!options.isEmpty())
        QCOMPARE(int(browser.Options()), options.last());
    if (!optionsEx.isEmpty())
        QCOMPARE(int(browser.OptionsEx()), optionsEx.last());
}

void TestOpenDirDialog::flagsShapeTheBrowser_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<bool>("filesShown");

    QTest::newRow("folders only") << 0 << false;
    QTest::newRow("ShowDir: folders only") << int(odShowDir) << false;
    QTest::newRow("ShowFiles: files too") << int(odShowFiles) << true;
}

void TestOpenDirDialog::flagsShapeTheBrowser()
{
    QFETCH(int, options);
    QFETCH(bool, filesShown);

    TOpenDirDialog browser;
    browser.setOptions(TOpenDirOptions(options));
    browser.setTitle("Output folder");
    browser.setPath(tree.path().toLocal8Bit());
    bool seen = false;
    answerDialog([&](QFileDialog& dialog) {
        seen = true;
        QCOMPARE(dialog.windowTitle(), "Output folder");
        QCOMPARE(dialog.fileMode(), QFileDialog::Directory);
        QCOMPARE(!dialog.testOption(QFileDialog::ShowDirsOnly), filesShown);
        QAbstractItemView* view = shownView(dialog);
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), filesShown ? 5 : 4); // 4 folders, 1 file
        cancel(dialog);
    });
    QVERIFY(!browser.Execute());
    QVERIFY(seen);
}

void TestOpenDirDialog::firstUseCancelled()
{
    TOpenDirDialog browser;
    bool handleWasTheDialog = false;
    answerDialog([&](QFileDialog& dialog) {
        handleWasTheDialog = browser.Handle() == &dialog;
        cancel(dialog);
    });
    QVERIFY(!browser.Execute());
    QCOMPARE(browser.Path(), QByteArray());
    QVERIFY(handleWasTheDialog);
    QVERIFY(browser.Handle().isNull()); // gone with the dialog
}

void TestOpenDirDialog::confirm_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("entry"); // clicked before confirming; empty: the shown folder
    QTest::addColumn<QString>("path");

    QTest::newRow("subfolder") << tree.path() << folder("inner") << folder("inner");
    QTest::newRow("Cyrillic name with spaces") << tree.path() << folder(u"папка с пробелом"_qs) << folder(u"папка с пробелом"_qs);
    QTest::newRow("shown folder, given with a trailing slash") << tree.path() + '/' << QString() << tree.path();
    QTest::newRow("root") << "/" << QString() << "/";
}

void TestOpenDirDialog::confirm()
{
    QFETCH(QString, start);
    QFETCH(QString, entry);
    QFETCH(QString, path);

    TOpenDirDialog browser;
    browser.setPath(start.toLocal8Bit());
    answerDialog([&](QFileDialog& dialog) {
        if (!entry.isEmpty())
            clickEntry(dialog, entry);
        ::confirm(dialog);
    });
    QVERIFY(browser.Execute());
    QCOMPARE(browser.Path(), path.toLocal8Bit());
}

void TestOpenDirDialog::nextBrowseOpensOnConfirmedFolder()
{
    TOpenDirDialog browser;
    browser.setPath(tree.path().toLocal8Bit());
    answerDialog([&](QFileDialog& dialog) {
        clickEntry(dialog, folder("b"));
        ::confirm(dialog);
    });
    QVERIFY(browser.Execute());
    QCOMPARE(browser.Path(), folder("b").toLocal8Bit());

    QString openedOn;
    answerDialog([&](QFileDialog& dialog) {
        openedOn = shownFolder(dialog);
        cancel(dialog);
    });
    QVERIFY(!browser.Execute());
    QCOMPARE(openedOn, folder("b"));
    QCOMPARE(browser.Path(), folder("b").toLocal8Bit()); // a cancel leaves it

    // Confirming at once takes the folder it opened on.
    answerDialog([&](QFileDialog& dialog) { ::confirm(dialog); });
    QVERIFY(browser.Execute());
    QCOMPARE(browser.Path(), folder("b").toLocal8Bit());
}

void TestOpenDirDialog::onChangeFollowsSelection()
{
    TOpenDirDialog browser;
    browser.setPath(tree.path().toLocal8Bit());
    QList<QByteArray> changes;
    int creates = 0;
    QString createdOn;
    browser.OnCreate = [&](TOpenDirDialog& sender) {
        ++creates;
        QCOMPARE(&sender, &browser);
        QVERIFY(sender.Handle());
        createdOn = shownFolder(*sender.Handle());
    };
    browser.OnChange = [&](TOpenDirDialog& sender, const QByteArray& path) {
        QCOMPARE(&sender, &browser);
        changes << path;
    };
    answerDialog([&](QFileDialog& dialog) {
        clickEntry(dialog, folder("a"));
        clickEntry(dialog, folder("b"));
        clickEntry(dialog, folder("b")); // no change, no call
        clickEntry(dialog, folder("inner"), true);
        QTRY_COMPARE(shownFolder(dialog), folder("inner"));
        cancel(dialog);
    });
    QVERIFY(!browser.Execute());

    QCOMPARE(creates, 1);
    QCOMPARE(createdOn, tree.path());
    const QList<QByteArray> expected{folder("a").toLocal8Bit(), folder("b").toLocal8Bit(), folder("inner").toLocal8Bit()};
    QVERIFY2(changes.size() >= expected.size(), changes.join(" | "));
    QCOMPARE(changes.mid(changes.size() - expected.size()), expected);
    QCOMPARE(browser.Path(), tree.path().toLocal8Bit());
}

// Each browse reports to its own instance, also when another was made after it.
void TestOpenDirDialog::instancesBrowseIndependently()
{
    TOpenDirDialog first;
    TOpenDirDialog second;
    first.setPath(folder("a").toLocal8Bit());
    second.setPath(folder("b").toLocal8Bit());
    QList<QByteArray> firstChanges, secondChanges;
    first.OnChange = [&](TOpenDirDialog&, const QByteArray& path) { firstChanges << path; };
    second.OnChange = [&](TOpenDirDialog&, const QByteArray& path) { secondChanges << path; };

    QString openedOn;
    answerDialog([&](QFileDialog& dialog) {
        openedOn = shownFolder(dialog);
        clickEntry(dialog, folder("a/deeper"));
        ::confirm(dialog);
    });
    QVERIFY(first.Execute());
    QCOMPARE(openedOn, folder("a"));
    QCOMPARE(first.Path(), folder("a/deeper").toLocal8Bit());
    QVERIFY(firstChanges.contains(folder("a/deeper").toLocal8Bit()));
    QVERIFY(secondChanges.isEmpty());
    QCOMPARE(second.Path(), folder("b").toLocal8Bit());
}

void TestOpenDirDialog::ownerClosedDuringBrowse()
{
    auto* owner = new QWidget;
    owner->show();
    QPointer<TOpenDirDialog> browser = new TOpenDirDialog(owner);
    answerDialog([&](QFileDialog&) { delete owner; });
    QVERIFY(!browser->Execute());
    QVERIFY(browser.isNull());
}

QTEST_MAIN(TestOpenDirDialog)
#include "tst_opendirdialog.moc"
