#pragma once
#include <QAbstractSpinBox>
#include <QString>

// An integer field with up and down arrows that keeps whatever text it holds.
// Value() is the text read as an integer (MinValue when it does not read); the
// arrows, the wheel and the Up/Down keys write Value +/- 1 clamped to MinValue..MaxValue.
// Typing is limited to digits, signs and the decimal separator (anything else beeps),
// pasting is not filtered, and losing the focus only pulls an out-of-range Value back
// to the nearer bound. Nothing else ever rewrites the text.
class TSpinEdit : public QAbstractSpinBox
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
    Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
    // What accessibility tools read as the field's value and range.
    Q_PROPERTY(int value READ Value NOTIFY textChanged)
    Q_PROPERTY(int minimum READ MinValue)
    Q_PROPERTY(int maximum READ MaxValue)

public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    qint32 Value() const;
    qint32 MinValue() const { return m_min; }
    void setMinValue(qint32 value);
    qint32 MaxValue() const { return m_max; }
    void setMaxValue(qint32 value);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void stepBy(int steps) override;
    QSize sizeHint() const override;

signals:
    void textChanged(const QString& text);

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString steppedText(int steps) const;

    qint32 m_min = 0;
    qint32 m_max = 100;
};
