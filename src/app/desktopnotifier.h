#pragma once
#include <QString>

// A desktop notification through org.freedesktop.Notifications on the session bus. The call
// is sent without waiting for an answer; without a session bus or a notification service
// nothing is shown.
class TDesktopNotifier
{
public:
    explicit TDesktopNotifier(QString appName, QString desktopId);

    void Notify(const QString& summary, const QString& body);

private:
    QString m_appName;
    QString m_desktopId;
};
