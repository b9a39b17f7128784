#include "app/spinedit.h"

#include "util/intread.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>

namespace {

qint64 Clamped(qint64 value, qint32 min, qint32 max)
{
    return value < min ? min : (value > max ? max : value);
}

bool MayBeTyped(QChar c, const QString& decimalSeparator)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || decimalSeparator.contains(c)
           || c.category() == QChar::Other_Control; // Backspace and the like; Enter is a key of its own
}

} // namespace

// QAbstractSpinBox has no value type of its own, so its interpret/updateEdit machinery
// (Enter, correction modes, keyboard tracking) never touches the text; we keep it that way.
TSpinEdit::TSpinEdit(QWidget* parent)
    : QAbstractSpinBox(parent)
{
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        update(); // the arrows' enabled state follows the text
        emit textChanged(text);
    });
}

QString TSpinEdit::text() const
{
    return lineEdit()->text();
}

void TSpinEdit::setText(const QString& text)
{
    lineEdit()->setText(text);
}

qint32 TSpinEdit::Value() const
{
    return ReadInteger(text()).value_or(m_min);
}

void TSpinEdit::setMinValue(qint32 value)
{
    m_min = value;
    updateGeometry();
    update();
}

void TSpinEdit::setMaxValue(qint32 value)
{
    m_max = value;
    updateGeometry();
    update();
}

QValidator::State TSpinEdit::validate(QString&, int&) const
{
    return QValidator::Acceptable; // pasted text is kept as it is
}

void TSpinEdit::fixup(QString&) const {}

QString TSpinEdit::steppedText(int steps) const
{
    return QString::number(Clamped(qint64(Value()) + steps, m_min, m_max));
}

void TSpinEdit::stepBy(int steps)
{
    const QString stepped = steppedText(steps);
    if (stepped != text()) {
        setText(stepped);
        selectAll();
    }
}

// A direction is enabled when a step that way would change the text, so an arrow at
// its bound shows greyed and a click on it leaves the text alone.
QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    StepEnabled enabled = StepNone;
    if (steppedText(1) != text())
        enabled |= StepUpEnabled;
    if (steppedText(-1) != text())
        enabled |= StepDownEnabled;
    return enabled;
}

void TSpinEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        QAbstractSpinBox::keyPressEvent(event); // steps through stepBy
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        event->ignore(); // only the arrows and Up/Down step
        return;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        QApplication::beep();
        event->accept();
        return;
    default:
        break;
    }

    // Shortcuts (Ctrl+V, Ctrl+A, ...) are not typing: they pass unfiltered.
    const QString typed = event->text();
    if (!typed.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QString separator = locale().decimalPoint();
        if (!std::all_of(typed.begin(), typed.end(), [&](QChar c) { return MayBeTyped(c, separator); })) {
            QApplication::beep();
            event->accept();
            return;
        }
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event)
{
    // A popup menu or another application taking the focus is not leaving the field.
    const bool leaving = event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
    if (leaving) {
        const qint32 value = Value();
        if (value < m_min || value > m_max)
            setText(QString::number(Clamped(value, m_min, m_max)));
    }
    QAbstractSpinBox::focusOutEvent(event);
}

QSize TSpinEdit::sizeHint() const
{
    ensurePolished();
    const QFontMetrics fm(fontMetrics());
    const int width = qMax(fm.horizontalAdvance(QString::number(m_min)), fm.horizontalAdvance(QString::number(m_max)));
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, QSize(width + 4, lineEdit()->sizeHint().height()), this);
}
