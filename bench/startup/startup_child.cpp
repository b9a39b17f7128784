// Starts one window offscreen, waits until it is exposed (and so painted), and quits.
// Built twice: with BENCH_FORM the program's main window, without it an empty QWidget,
// so the driver can compare the two start-ups side by side.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#ifdef BENCH_FORM
#include "app/UMain.h"

namespace {
// The start-up shows no dialog; should one be asked for, it is answered with nothing.
class SilentDialogs : public TUserDialogs
{
public:
    std::optional<QStringList> OpenFiles(QWidget*, const QString&) override { return std::nullopt; }
    void Message(QWidget*, QMessageBox::Icon, const QString&, const QString&) override {}
};
} // namespace
#endif

namespace {

// Quits the application once the window is exposed; the expose handling paints it first.
class QuitWhenExposed : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
#ifdef BENCH_FORM
    TMainForm window(std::make_unique<SilentDialogs>());
#else
    QWidget window;
    window.resize(356, 408); // the main window's designed size
#endif
    window.show();
    QWindow* handle = window.windowHandle();
    if (!handle)
        return 2;
    QuitWhenExposed watcher;
    handle->installEventFilter(&watcher);
    if (handle->isExposed())
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    // A window that never shows up must not hang the benchmark.
    QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(3); });
    return app.exec();
}
