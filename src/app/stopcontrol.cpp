#include "app/stopcontrol.h"

#include <QPushButton>
#include <QShortcut>

TStopControl::TStopControl(QWidget* window, QPushButton* encodeButton)
    : QObject(window), m_button(encodeButton), m_escape(new QShortcut(QKeySequence(Qt::Key_Escape), window)),
      m_encodeCaption(encodeButton->text())
{
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &TStopControl::StopRequested);
}

void TStopControl::BatchStarted()
{
    m_running = true;
    m_enableAfter = m_button->isEnabled();
    m_button->setText(StopCaption());
    m_button->setEnabled(true);
    m_escape->setEnabled(true);
}

void TStopControl::Stopping()
{
    m_button->setEnabled(false);
    m_escape->setEnabled(false);
}

void TStopControl::BatchEnded()
{
    m_running = false;
    m_button->setText(m_encodeCaption);
    m_button->setEnabled(m_enableAfter);
    m_escape->setEnabled(false);
}
