// Starts one window offscreen, waits until it is exposed (and so painted), and quits.
// Built three times: with BENCH_FORM the program's main window, without it an empty QWidget,
// so the driver can compare the two start-ups side by side; with BENCH_LABEL the empty window
// holds one label, which shows what merely drawing text (the font set-up) costs.
//
// On standard output it reports its phases, in ms since main began, and its resident set:
// "PHASES app built shown painted windowGone appGone rssBuilt rssPainted"
#include "measure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

#ifdef BENCH_FORM
#include "app/UMain.h"
#include "app/designfont.h"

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

// Quits the application once the window is exposed and painted.
class QuitWhenExposed : public QObject
{
public:
    explicit QuitWhenExposed(QElapsedTimer& clock) : m_clock(clock) {}
    double exposedMs = -1;
    long rssKb = 0;

    // Called on the expose; the figures are taken once the expose (and its paint) is handled.
    void Done()
    {
        if (m_done)
            return;
        m_done = true;
        QTimer::singleShot(0, qApp, [this] {
            exposedMs = double(m_clock.nsecsElapsed()) * 1e-6;
            rssKb = bench::ProcStatusKb("VmRSS");
            QCoreApplication::quit();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            Done();
        return false;
    }

private:
    QElapsedTimer& m_clock;
    bool m_done = false;
};

double Ms(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) * 1e-6;
}

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    double app = 0, built = 0, shown = 0, windowGone = 0, appGone = 0, exposed = 0;
    long rssBuilt = 0, rssExposed = 0;
    int rc = 0;
    {
        QApplication application(argc, argv);
        app = Ms(clock);
        {
#ifdef BENCH_FORM
            ApplyDesignFont(); // as the program's main() does
            TMainForm window(std::make_unique<SilentDialogs>());
#else
            QWidget window;
            window.resize(356, 408); // the main window's designed size
#ifdef BENCH_LABEL
            QLabel label(QStringLiteral("ZarvoGUI"), &window);
#endif
#endif
            built = Ms(clock);
            rssBuilt = bench::ProcStatusKb("VmRSS");
            window.show();
            shown = Ms(clock);
            QWindow* handle = window.windowHandle();
            if (!handle)
                return 2;
            QuitWhenExposed watcher(clock);
            handle->installEventFilter(&watcher);
            if (handle->isExposed())
                watcher.Done();
            // A window that never shows up must not hang the benchmark.
            QTimer::singleShot(10000, &application, [] { QCoreApplication::exit(3); });
            rc = application.exec();
            exposed = watcher.exposedMs;
            rssExposed = watcher.rssKb;
        }
        windowGone = Ms(clock);
    }
    appGone = Ms(clock);
    std::printf("PHASES %.3f %.3f %.3f %.3f %.3f %.3f %ld %ld\n", app, built, shown, exposed, windowGone, appGone,
                rssBuilt, rssExposed);
    return rc;
}
