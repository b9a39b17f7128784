#include "app/launcherentry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <cmath>

TLauncherEntry::TLauncherEntry(QString desktopId)
    : m_appUri(QStringLiteral("application://") + desktopId + QStringLiteral(".desktop"))
{
}

void TLauncherEntry::ShowProgress(double fraction)
{
    const int percent = int(std::lround(fraction * 100));
    if (m_visible && percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    m_visible = true;
    Send(fraction, true);
}

void TLauncherEntry::Hide()
{
    if (!m_visible)
        return;
    m_visible = false;
    m_lastPercent = -1;
    Send(0.0, false);
}

void TLauncherEntry::Send(double fraction, bool visible)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/zarvogui"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    const QVariantMap properties{{QStringLiteral("progress"), fraction},
                                 {QStringLiteral("progress-visible"), visible}};
    signal << m_appUri << properties;
    bus.send(signal);
}
