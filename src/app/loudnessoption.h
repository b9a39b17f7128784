#pragma once
#include <QObject>
#include <QPoint>
#include <QString>

class QAction;
class QComboBox;
class QMenu;
class QWidget;
class TDefaultsMenu;

// "Измерять громкость каждого файла" in the dialogue level list's menu: while it is checked,
// every run measures the file and writes the level that follows (-dnorm auto), and the list
// is disabled with a tooltip that says why.
class TLoudnessOption : public QObject
{
    Q_OBJECT

public:
    static QString Caption() { return tr("Измерять громкость каждого файла"); }
    static QString ListToolTip() { return tr("Уровень диалога берётся из измеренной громкости каждого файла; "
                                             "правый щелчок по списку выключает измерение"); }

    TLoudnessOption(QComboBox* list, TDefaultsMenu* menu);

    bool IsOn() const;
    void SetOn(bool on);

signals:
    void Toggled(bool on);

private:
    void OfferIn(QMenu* menu, QWidget* widget, const QPoint& pos);
    void Show(bool on);

    QComboBox* m_list;
    QAction* m_action;
    QString m_listToolTip; // the list's own, back when measuring is off
};
