#include "app/statusbar.h"

#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>

#include <memory>

class TestStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void panelGeometry_data();
    void panelGeometry();
    void longTextIsCutAndPanelKeepsItsWidth();
    void textPanelsEmitNothing();
    void drawPanelFollowsStyleAndResize();
    void ownerDrawnPanelShowsNoText();
    void handlerLaysChildOverPanel();
    void panelTextsAreAccessible_data();
    void panelTextsAreAccessible();

private:
    std::unique_ptr<TStatusBar> bar;
    void showBar(int width, int height = 19);
};

void TestStatusBar::init()
{
    bar = std::make_unique<TStatusBar>();
}

void TestStatusBar::cleanup()
{
    bar.reset();
}

void TestStatusBar::showBar(int width, int height)
{
    bar->resize(width, height);
    bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
}

void TestStatusBar::panelGeometry_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lastWidth");

    QTest::newRow("designed window width") << 356 << 56;
    QTest::newRow("wide window") << 1200 << 900;
    QTest::newRow("exactly two panels wide") << 300 << 0;
    QTest::newRow("narrower than two panels") << 250 << 0;
}

void TestStatusBar::panelGeometry()
{
    QFETCH(int, width);
    QFETCH(int, lastWidth);

    showBar(width);
    const QList<QRect> expected{QRect(0, 0, 200, 19), QRect(200, 0, 100, 19), QRect(300, 0, lastWidth, 19)};
    for (int panel = 0; panel < TStatusBar::PanelCount; ++panel) {
        QCOMPARE(bar->panelRect(panel), expected[panel]);
        QCOMPARE(bar->panelLabel(panel)->geometry(), expected[panel]);
        const QLabel* label = bar->panelLabel(panel);
        QCOMPARE(label->frameShape(), QFrame::Panel);
        QCOMPARE(label->frameShadow(), QFrame::Sunken);
        QVERIFY(label->alignment() & Qt::AlignLeft);
    }

    // Panel 2 follows the bar's right edge through a resize.
    bar->resize(width + 100, 19);
    QCOMPARE(bar->panelRect(2).right(), width + 99);
    QCOMPARE(bar->panelLabel(2)->geometry(), bar->panelRect(2));
}

void TestStatusBar::longTextIsCutAndPanelKeepsItsWidth()
{
    showBar(356);
    const QString path = ">> /home/user/" + QString("very long folder name/").repeated(10) + "song.ac3";
    bar->setPanelText(0, path);
    QApplication::processEvents();

    QLabel* label = bar->panelLabel(0);
    QVERIFY2(label->sizeHint().width() > 200, "the text should need more room than the panel has");
    QCOMPARE(label->geometry(), QRect(0, 0, 200, 19));
    QCOMPARE(bar->panelRect(1), QRect(200, 0, 100, 19));
    QCOMPARE(label->text(), path); // cut on screen, whole for assistive tools
}

void TestStatusBar::textPanelsEmitNothing()
{
    QSignalSpy draws(bar.get(), &TStatusBar::DrawPanel);
    showBar(356);
    bar->setPanelText(0, "x");
    bar->setPanelText(1, "y");
    bar->resize(500, 19);
    QTest::qWait(50);
    QCOMPARE(draws.count(), 0);
}

void TestStatusBar::drawPanelFollowsStyleAndResize()
{
    showBar(356);
    QSignalSpy draws(bar.get(), &TStatusBar::DrawPanel);

    bar->setPanelStyle(1, TStatusBar::psOwnerDraw);
    QCOMPARE(bar->panelStyle(1), TStatusBar::psOwnerDraw);
    QTRY_VERIFY(draws.count() > 0);
    for (const QList<QVariant>& draw : draws) {
        QCOMPARE(draw.at(0).toInt(), 1);
        QCOMPARE(draw.at(1).toRect(), QRect(200, 0, 100, 19));
    }

    draws.clear();
    bar->resize(356, 24);
    QTRY_VERIFY(draws.count() > 0);
    QCOMPARE(draws.last().at(1).toRect(), QRect(200, 0, 100, 24));

    draws.clear();
    bar->resize(800, 24);
    QTRY_VERIFY(draws.count() > 0);
    QCOMPARE(draws.last().at(0).toInt(), 1);
    QCOMPARE(draws.last().at(1).toRect(), QRect(200, 0, 100, 24));

    // Back to text: no more calls.
    bar->setPanelStyle(1, TStatusBar::psText);
    QTest::qWait(20);
    draws.clear();
    bar->resize(600, 19);
    QTest::qWait(50);
    QCOMPARE(draws.count(), 0);
}

void TestStatusBar::ownerDrawnPanelShowsNoText()
{
    showBar(356);
    bar->setPanelStyle(1, TStatusBar::psOwnerDraw);
    QTest::qWait(20);
    const QImage empty = bar->grab(bar->panelRect(1)).toImage();

    bar->setPanelText(1, "WWWWWWWW");
    QCOMPARE(bar->panelText(1), "WWWWWWWW");
    QCOMPARE(bar->panelLabel(1)->text(), QString());
    QCOMPARE(bar->grab(bar->panelRect(1)).toImage(), empty);

    bar->setPanelStyle(1, TStatusBar::psText);
    QCOMPARE(bar->panelLabel(1)->text(), "WWWWWWWW");
    QVERIFY(bar->grab(bar->panelRect(1)).toImage() != empty);
}

// What the window's StatusBarDrawPanel does: the progress bar over the panel, less 5 px.
void TestStatusBar::handlerLaysChildOverPanel()
{
    QProgressBar progress;
    progress.setGeometry(72, 112, 113, 17);
    connect(bar.get(), &TStatusBar::DrawPanel, &progress, [&](int panel, const QRect& rect) {
        if (panel == 1)
            progress.setGeometry(rect.left(), rect.top(), rect.width() - 5, rect.height());
    });
    showBar(356);

    // The batch's order: style first, then the new parent, then show.
    bar->setPanelStyle(1, TStatusBar::psOwnerDraw);
    progress.setParent(bar.get());
    progress.show();
    QTRY_COMPARE(progress.geometry(), QRect(200, 0, 95, 19));

    bar->resize(900, 19);
    QTest::qWait(20);
    QCOMPARE(progress.geometry(), QRect(200, 0, 95, 19));

    bar->resize(900, 23);
    QTRY_COMPARE(progress.geometry(), QRect(200, 0, 95, 23));
    progress.setParent(nullptr);
}

void TestStatusBar::panelTextsAreAccessible_data()
{
    QTest::addColumn<int>("panel");
    QTest::addColumn<QString>("text");

    QTest::newRow("output file") << 0 << ">> /home/u/out/track 01.ac3";
    QTest::newRow("markup-like path stays literal") << 0 << ">> /tmp/<b>x</b> & y.ac3";
    QTest::newRow("Cyrillic path") << 0 << u">> /home/u/Музыка/трек.ac3"_qs;
    QTest::newRow("middle panel") << 1 << "idle";
    QTest::newRow("percentage") << 2 << "45%";
    QTest::newRow("out-of-range percentage") << 2 << "150%";
}

void TestStatusBar::panelTextsAreAccessible()
{
    QFETCH(int, panel);
    QFETCH(QString, text);

    showBar(356);
    bar->setPanelText(panel, text);

    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(bar->panelLabel(panel));
    QVERIFY(label);
    QCOMPARE(label->role(), QAccessible::StaticText);
    QCOMPARE(label->text(QAccessible::Name), text);

    // Reachable from the bar the way assistive tools walk the tree.
    QAccessibleInterface* whole = QAccessible::queryAccessibleInterface(bar.get());
    QStringList names;
    for (int i = 0; i < whole->childCount(); ++i)
        names << whole->child(i)->text(QAccessible::Name);
    QVERIFY2(names.contains(text), qPrintable(names.join(" | ")));
}

QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
