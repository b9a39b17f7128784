#include "app/spinedit.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// The two fields of the window: edVBR (1..1023) and edBandwidth (-2..60).
struct Bounds
{
    qint32 min;
    qint32 max;
};
Q_DECLARE_METATYPE(Bounds)
static const Bounds Vbr{1, 1023};
static const Bounds Bandwidth{-2, 60};

enum class Step { UpArrow, DownArrow, UpKey, DownKey, WheelUp, WheelDown, PageUpKey };
Q_DECLARE_METATYPE(Step)

class TestSpinEdit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typing_data();
    void typing();
    void valueReadsTheText_data();
    void valueReadsTheText();
    void stepping_data();
    void stepping();
    void pasteIsNotFiltered();
    void editingMachineryKeepsText_data();
    void editingMachineryKeepsText();
    void focusToPopupKeepsText();
    void propertiesForTheForm();
    void textIsAccessible();

private:
    // A window with the field and a second control to move the focus to.
    std::unique_ptr<QWidget> window;
    TSpinEdit* spin = nullptr;
    QLineEdit* other = nullptr;

    void setUp(Bounds bounds, const QString& text);
    void type(const QString& keys);
    void leaveField();
    QPoint arrowCenter(bool up) const;
};

void TestSpinEdit::init()
{
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    spin = new TSpinEdit(window.get());
    other = new QLineEdit(window.get());
    layout->addWidget(spin);
    layout->addWidget(other);
    window->resize(200, 80);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestSpinEdit::cleanup()
{
    window.reset();
}

void TestSpinEdit::setUp(Bounds bounds, const QString& text)
{
    spin->setMinValue(bounds.min);
    spin->setMaxValue(bounds.max);
    spin->setText(text);
    spin->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(spin->hasFocus());
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier); // select all, as a user would
}

// Sends each character as its own key press; '\b' is Backspace, '\r' is Enter.
void TestSpinEdit::type(const QString& keys)
{
    for (const QChar c : keys) {
        if (c == u'\b')
            QTest::keyClick(spin, Qt::Key_Backspace);
        else if (c == u'\r')
            QTest::keyClick(spin, Qt::Key_Return);
        else if (c.unicode() < 128)
            QTest::keyClick(spin, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, spin, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void TestSpinEdit::leaveField()
{
    QTest::keyClick(spin, Qt::Key_Tab);
    QTRY_VERIFY(other->hasFocus());
}

QPoint TestSpinEdit::arrowCenter(bool up) const
{
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = QAbstractSpinBox::UpDownArrows;
    option.frame = true;
    const auto control = up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown;
    return spin->style()->subControlRect(QStyle::CC_SpinBox, &option, control, spin).center();
}

void TestSpinEdit::typing_data()
{
    QTest::addColumn<Bounds>("bounds");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("whileEditing");
    QTest::addColumn<QString>("afterLeaving");
    QTest::addColumn<qint32>("value");

    QTest::newRow("VBR 2000 is clamped to 1023 only on leaving") << Vbr << "220" << "2000" << "2000" << "1023" << 1023;
    QTest::newRow("VBR 0 becomes 1") << Vbr << "220" << "0" << "0" << "1" << 1;
    QTest::newRow("VBR emptied stays empty") << Vbr << "220" << "\b" << "" << "" << 1;
    QTest::newRow("VBR 007 stays") << Vbr << "220" << "007" << "007" << "007" << 7;
    QTest::newRow("VBR +5 stays") << Vbr << "220" << "+5" << "+5" << "+5" << 5;
    QTest::newRow("VBR lone sign stays") << Vbr << "220" << "-" << "-" << "-" << 1;
    QTest::newRow("VBR decimal text stays") << Vbr << "220" << "1.5" << "1.5" << "1.5" << 1;
    QTest::newRow("VBR huge number reads as min and stays") << Vbr << "220" << "99999999999" << "99999999999" << "99999999999" << 1;
    QTest::newRow("bandwidth emptied stays empty") << Bandwidth << "-1" << "\b" << "" << "" << -2;
    QTest::newRow("bandwidth -01 stays") << Bandwidth << "-1" << "-01" << "-01" << "-01" << -1;
    QTest::newRow("bandwidth -3 becomes -2") << Bandwidth << "-1" << "-3" << "-3" << "-2" << -2;
    QTest::newRow("bandwidth 61 becomes 60") << Bandwidth << "-1" << "61" << "61" << "60" << 60;
    QTest::newRow("bandwidth Backspace deletes") << Bandwidth << "-1" << "45\b" << "4" << "4" << 4;
    QTest::newRow("letters refused") << Vbr << "220" << "1a2b" << "12" << "12" << 12;
    QTest::newRow("hex prefixes refused") << Vbr << "220" << "$x1F" << "1" << "1" << 1;
    QTest::newRow("blank refused") << Vbr << "220" << " 5 " << "5" << "5" << 5;
    QTest::newRow("comma refused") << Vbr << "220" << "1,5" << "15" << "15" << 15;
    QTest::newRow("Cyrillic refused") << Vbr << "220" << u"3бЖ"_qs << "3" << "3" << 3;
    QTest::newRow("Enter keeps the text") << Vbr << "220" << "+7\r" << "+7" << "+7" << 7;
    QTest::newRow("Enter keeps out-of-range text") << Vbr << "220" << "5000\r" << "5000" << "1023" << 1023;
}

void TestSpinEdit::typing()
{
    QFETCH(Bounds, bounds);
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, whileEditing);
    QFETCH(QString, afterLeaving);
    QFETCH(qint32, value);

    setUp(bounds, start);
    type(keys);
    QCOMPARE(spin->text(), whileEditing);
    leaveField();
    QCOMPARE(spin->text(), afterLeaving);
    QCOMPARE(spin->Value(), value);
}

void TestSpinEdit::valueReadsTheText_data()
{
    QTest::addColumn<Bounds>("bounds");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QString>("afterLeaving");

    QTest::newRow("dollar hex") << Bandwidth << "$10" << 16 << "$10";
    QTest::newRow("0x hex") << Bandwidth << "0x1F" << 31 << "0x1F";
    QTest::newRow("x hex, negated") << Bandwidth << "-x2" << -2 << "-x2";
    QTest::newRow("hex out of range is clamped") << Bandwidth << "$FFFF" << 65535 << "60";
    QTest::newRow("eight F read as -1") << Bandwidth << "$FFFFFFFF" << -1 << "$FFFFFFFF";
    QTest::newRow("leading blanks read") << Vbr << "  7" << 7 << "  7";
    QTest::newRow("trailing blank does not read") << Vbr << "7 " << 1 << "7 ";
    QTest::newRow("no clamping on reading") << Vbr << "-2147483648" << std::numeric_limits<qint32>::min() << "1";
    QTest::newRow("beyond 32 bits reads as min") << Bandwidth << "2147483648" << -2 << "2147483648";
    QTest::newRow("text reads as min") << Bandwidth << "abc" << -2 << "abc";
}

void TestSpinEdit::valueReadsTheText()
{
    QFETCH(Bounds, bounds);
    QFETCH(QString, text);
    QFETCH(qint32, value);
    QFETCH(QString, afterLeaving);

    setUp(bounds, text);
    QCOMPARE(spin->Value(), value);
    leaveField();
    QCOMPARE(spin->text(), afterLeaving);
}

void TestSpinEdit::stepping_data()
{
    QTest::addColumn<Bounds>("bounds");
    QTest::addColumn<QString>("start");
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("expected");

    QTest::newRow("up arrow") << Vbr << "220" << Step::UpArrow << "221";
    QTest::newRow("down arrow") << Vbr << "220" << Step::DownArrow << "219";
    QTest::newRow("Up key") << Vbr << "220" << Step::UpKey << "221";
    QTest::newRow("Down key") << Vbr << "220" << Step::DownKey << "219";
    QTest::newRow("wheel up") << Vbr << "220" << Step::WheelUp << "221";
    QTest::newRow("wheel down") << Vbr << "220" << Step::WheelDown << "219";
    QTest::newRow("Page Up does not step") << Vbr << "220" << Step::PageUpKey << "220";
    QTest::newRow("bandwidth 60, up arrow stays 60") << Bandwidth << "60" << Step::UpArrow << "60";
    QTest::newRow("bandwidth 60, Up key stays 60") << Bandwidth << "60" << Step::UpKey << "60";
    QTest::newRow("VBR 1, down arrow stays 1") << Vbr << "1" << Step::DownArrow << "1";
    QTest::newRow("VBR 1, Down key stays 1") << Vbr << "1" << Step::DownKey << "1";
    QTest::newRow("above max, up writes max") << Vbr << "2000" << Step::UpArrow << "1023";
    QTest::newRow("above max, down writes max") << Vbr << "2000" << Step::DownKey << "1023";
    QTest::newRow("unreadable text, up from min") << Bandwidth << "abc" << Step::UpArrow << "-1";
    QTest::newRow("unreadable text, down writes min") << Bandwidth << "abc" << Step::DownArrow << "-2";
    QTest::newRow("empty, up from min") << Vbr << "" << Step::UpKey << "2";
    QTest::newRow("signed text is rewritten plainly") << Vbr << "+007" << Step::UpKey << "8";
    QTest::newRow("hex text is rewritten in decimal") << Bandwidth << "$10" << Step::DownArrow << "15";
    QTest::newRow("lowest int does not overflow") << Bandwidth << "-2147483648" << Step::DownKey << "-2";
    QTest::newRow("plus at the max is rewritten") << Bandwidth << "+60" << Step::UpArrow << "60";
}

void TestSpinEdit::stepping()
{
    QFETCH(Bounds, bounds);
    QFETCH(QString, start);
    QFETCH(Step, step);
    QFETCH(QString, expected);

    setUp(bounds, start);
    switch (step) {
    case Step::UpArrow:
    case Step::DownArrow:
        QTest::mouseClick(spin, Qt::LeftButton, {}, arrowCenter(step == Step::UpArrow));
        break;
    case Step::UpKey:
        QTest::keyClick(spin, Qt::Key_Up);
        break;
    case Step::DownKey:
        QTest::keyClick(spin, Qt::Key_Down);
        break;
    case Step::PageUpKey:
        QTest::keyClick(spin, Qt::Key_PageUp);
        break;
    case Step::WheelUp:
    case Step::WheelDown: {
        const QPoint at = spin->rect().center();
        QWheelEvent wheel(at, spin->mapToGlobal(at), {}, QPoint(0, step == Step::WheelUp ? 120 : -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QVERIFY(QApplication::sendEvent(spin, &wheel));
        break;
    }
    }
    QCOMPARE(spin->text(), expected);
}

void TestSpinEdit::pasteIsNotFiltered()
{
    setUp(Bandwidth, "-1");
    QGuiApplication::clipboard()->setText("abc");
    QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(spin->text(), "abc");
    QCOMPARE(spin->Value(), -2);

    leaveField();
    QCOMPARE(spin->text(), "abc");

    QTest::mouseClick(spin, Qt::LeftButton, {}, arrowCenter(true));
    QCOMPARE(spin->text(), "-1");
}

// QAbstractSpinBox corrects and reformats its text on Enter and on focus loss in
// its own subclasses; none of that may reach this field, whatever its settings.
void TestSpinEdit::editingMachineryKeepsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("unreadable") << "abc";
    QTest::newRow("signed") << "+5";
    QTest::newRow("leading zeros") << "007";
    QTest::newRow("empty") << "";
    QTest::newRow("decimal") << "1.5";
    QTest::newRow("hex") << "0x10";
}

void TestSpinEdit::editingMachineryKeepsText()
{
    QFETCH(QString, text);

    spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    spin->setKeyboardTracking(false);
    setUp(Vbr, text);
    QSignalSpy changes(spin, &TSpinEdit::textChanged);
    QTest::keyClick(spin, Qt::Key_Return);
    QTest::keyClick(spin, Qt::Key_End);
    leaveField();
    spin->hide();
    spin->show();
    QCOMPARE(spin->text(), text);
    QCOMPARE(changes.count(), 0);
}

void TestSpinEdit::focusToPopupKeepsText()
{
    setUp(Vbr, "2000");
    QFocusEvent toPopup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(spin, &toPopup);
    QCOMPARE(spin->text(), "2000");
}

// The form's layout sets the bounds and the text by their property names.
void TestSpinEdit::propertiesForTheForm()
{
    QVERIFY(spin->setProperty("MinValue", -2));
    QVERIFY(spin->setProperty("MaxValue", 60));
    QVERIFY(spin->setProperty("text", "-1"));
    QCOMPARE(spin->MinValue(), -2);
    QCOMPARE(spin->MaxValue(), 60);
    QCOMPARE(spin->text(), "-1");

    QSignalSpy changes(spin, &TSpinEdit::textChanged);
    spin->setText("7");
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toString(), "7");
}

// Screen readers read the field's text, whatever it holds.
void TestSpinEdit::textIsAccessible()
{
    setUp(Bandwidth, "abc");
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(spin);
    QVERIFY(field);
    QCOMPARE(field->role(), QAccessible::SpinBox);
    QCOMPARE(field->text(QAccessible::Value), "abc");
    QVERIFY(field->textInterface());
    QCOMPARE(field->textInterface()->text(0, field->textInterface()->characterCount()), "abc");
}

QTEST_MAIN(TestSpinEdit)
#include "tst_spinedit.moc"
