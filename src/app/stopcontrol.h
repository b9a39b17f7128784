#pragma once
#include <QObject>
#include <QString>

class QPushButton;
class QShortcut;
class QWidget;

// While a batch runs, the Encode button reads "Остановить" and it and Esc ask to stop.
class TStopControl : public QObject
{
    Q_OBJECT

public:
    static QString StopCaption() { return tr("О&становить"); }

    TStopControl(QWidget* window, QPushButton* encodeButton);

    void BatchStarted();
    // The stop was asked for and the encoder is being ended: nothing more to press.
    void Stopping();
    // Clear emptied the list during the batch: Encode stays disabled once it is over.
    void KeepDisabledAfter() { m_enableAfter = false; }
    void BatchEnded();
    bool Running() const { return m_running; }

signals:
    // Esc during a batch; the button's own click goes to its usual handler.
    void StopRequested();

private:
    QPushButton* m_button;
    QShortcut* m_escape;
    QString m_encodeCaption;
    bool m_running = false;
    bool m_enableAfter = false;
};
