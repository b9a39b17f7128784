#include "windowdriver.h"

#include "engine/commandline.h"
#include "engine/outputpath.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWindow>

namespace bench {

// Returns at once instead of waiting for an answer. The log is filled in before the callback runs,
// so the callback can read the new text and count.
void RecordingDialogs::Message(QWidget*, QMessageBox::Icon, const QString& caption, const QString& text)
{
    m_log.caption = caption;
    m_log.text = text;
    ++m_log.messages;
    if (m_log.onMessage)
        m_log.onMessage();
}

EncoderFolder::EncoderFolder(const QString& standin, int inputs)
{
    if (!m_dir.isValid())
        return;
    const QString encoder = m_dir.filePath(QStringLiteral("zarvo.exe"));
    if (!QFile::copy(standin, encoder))
        return;
    // The copy must be executable by its owner to be started as the encoder.
    QFile::setPermissions(encoder, QFile::permissions(encoder) | QFile::ExeOwner);
    for (int i = 0; i < inputs; ++i) {
        // Numbers start at 1 and are padded to three digits: "track 001.wav", and the 1000th is
        // "track 1000.wav".
        const QString name = m_dir.filePath(QStringLiteral("track %1.wav").arg(i + 1, 3, 10, QLatin1Char('0')));
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            return;
        m_inputs << QUrl::fromLocalFile(name);
    }
    // Reached only when every step succeeded; each early return leaves the folder invalid.
    m_valid = true;
}

WindowUnderTest::WindowUnderTest(const EncoderFolder& encoder)
    : form(std::make_unique<TMainForm>(std::make_unique<RecordingDialogs>(log)))
{
    form->setEncoderFolder(encoder.folder());
    form->show();
    // Wait for the first expose, so painting the start does not fall into the timed batch.
    const QDeadlineTimer deadline(10000);
    // Gives up after ten seconds and carries on even if the window was never exposed.
    while (!(form->windowHandle() && form->windowHandle()->isExposed()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    form->WMDropFiles(encoder.inputUrls());
    QCoreApplication::processEvents();
}

double WindowUnderTest::RunBatch(int timeoutMs)
{
    QEventLoop loop;
    const int before = log.messages;
    // A callback set by the caller still runs, before the loop quits, and is put back afterwards
    // because the replacement refers to locals of this call.
    const std::function<void()> inner = log.onMessage;
    log.onMessage = [&] {
        if (inner)
            inner();
        loop.quit();
    };
    // The loop is the timer's context, so a timeout still pending when this call returns is
    // dropped with it.
    QTimer::singleShot(timeoutMs, &loop, [&] { loop.exit(1); });
    QElapsedTimer timer;
    timer.start();
    form->btEncodeClick();
    // A message may already have come during the click. Quitting a loop that has not started has
    // no effect, so exec would then wait for the timeout.
    if (log.messages == before)
        loop.exec();
    const double seconds = double(timer.nsecsElapsed()) * 1e-9;
    log.onMessage = inner;
    return log.messages > before ? seconds : -1;
}

// Starts nothing. The job index goes into the output path, so lists must stay in input order.
std::vector<std::vector<std::string>> BatchCommands(TMainForm& form, const EncoderFolder& encoder)
{
    std::vector<std::vector<std::string>> commands;
    const QList<QUrl> inputs = encoder.inputUrls();
    for (int job = 0; job < inputs.size(); ++job) {
        const QString input = inputs[job].toLocalFile();
        EncoderCommandLine command = ComposeCommandLine(form.CurrentSettings(), EncoderPathIn(encoder.folder()));
        AppendFileTail(command, input, OutputPathFor(encoder.folder(), input, job));
        std::vector<std::string> argv{command.Program.toLocal8Bit().toStdString()};
        for (const QString& a : command.Arguments)
            argv.push_back(a.toLocal8Bit().toStdString());
        commands.push_back(std::move(argv));
    }
    return commands;
}

} // namespace bench
