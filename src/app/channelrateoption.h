#pragma once
#include <QObject>
#include <QPoint>
#include <QString>

class QAction;
class QComboBox;
class QMenu;
class QWidget;
class TDefaultsMenu;

// "По числу каналов" in the bit rate list's menu: while it is checked, each file is encoded at
// a constant rate chosen from its channels, and the list is disabled with a tooltip that says
// why. A variable bit rate is left as set.
class TChannelRateOption : public QObject
{
    Q_OBJECT

public:
    static QString Caption() { return tr("По числу каналов"); }
    static QString ActionToolTip()
    {
        return tr("Битрейт каждого файла по числу его каналов: моно 96, стерео 192, 3–4 канала 320, "
                  "5 и более 448 кбит/с. Только для режима CBR; файл с нечитаемым числом каналов "
                  "кодируется с битрейтом из списка");
    }
    static QString ListToolTip()
    {
        return tr("Битрейт выбирается по числу каналов каждого файла; правый щелчок по списку "
                  "возвращает общий битрейт");
    }

    TChannelRateOption(QComboBox* list, TDefaultsMenu* menu);

    bool IsOn() const;
    void SetOn(bool on);

signals:
    void Toggled(bool on);

private:
    void OfferIn(QMenu* menu, QWidget* widget, const QPoint& pos);
    void Show(bool on);

    QComboBox* m_list;
    QAction* m_action;
    QString m_listToolTip; // the list's own, back when the option is off
};
