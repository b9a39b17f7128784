#include "app/desktopnotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

TDesktopNotifier::TDesktopNotifier(QString appName, QString desktopId)
    : m_appName(std::move(appName)), m_desktopId(std::move(desktopId))
{
}

void TDesktopNotifier::Notify(const QString& summary, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), m_desktopId}};
    call << m_appName << quint32(0) << QString() << summary << body << QStringList() << hints << qint32(-1);
    // Nothing waits for the service: a slow or missing one must not hold the window up.
    bus.send(call);
}
