#pragma once
#include <QString>

// The progress some desktops draw over the program's launcher icon, sent as the
// com.canonical.Unity.LauncherEntry signal on the session bus. Without a session bus
// nothing happens. The bus is first touched when progress is shown, not at start-up.
class TLauncherEntry
{
public:
    // desktopId: the desktop file's id without ".desktop", e.g. "zarvogui".
    explicit TLauncherEntry(QString desktopId);

    // fraction: 0 to 1 of the whole batch. Repeats of the same whole percent are not resent.
    void ShowProgress(double fraction);
    void Hide();

private:
    void Send(double fraction, bool visible);

    QString m_appUri;
    int m_lastPercent = -1;
    bool m_visible = false;
};
