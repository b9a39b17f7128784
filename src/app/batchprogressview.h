#pragma once
#include "app/launcherentry.h"

#include <QString>

class QWidget;

// The batch's progress outside the status bar: the window's title ("ZarvoGUI 1.4 — 2/5 · 42%")
// and the launcher icon's progress, which covers the whole batch.
class TBatchProgressView
{
public:
    TBatchProgressView(QWidget* window, QString desktopId);

    // File fileNumber (from 1) of fileCount is at percent; the caption is the title outside a batch.
    void Show(const QString& caption, int fileNumber, int fileCount, int percent);
    void End(const QString& caption);

private:
    QWidget* m_window;
    TLauncherEntry m_launcher;
};
