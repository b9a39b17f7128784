#include "app/batchprogressview.h"

#include "engine/batchprogress.h"

#include <QWidget>

TBatchProgressView::TBatchProgressView(QWidget* window, QString desktopId)
    : m_window(window), m_launcher(std::move(desktopId))
{
}

void TBatchProgressView::Show(const QString& caption, int fileNumber, int fileCount, int percent)
{
    m_window->setWindowTitle(BatchTitle(caption, fileNumber, fileCount, percent));
    m_launcher.ShowProgress(BatchFraction(fileNumber - 1, fileCount, percent));
}

void TBatchProgressView::End(const QString& caption)
{
    m_window->setWindowTitle(caption);
    m_launcher.Hide();
}
