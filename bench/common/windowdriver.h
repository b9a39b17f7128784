#pragma once
// Drives the real main window offscreen for the batch benchmarks: a dialog seam that records
// the messages, a folder holding a stand-in as zarvo.exe, and one timed batch.
#include "app/UMain.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace bench {

struct DialogLog
{
    QString caption;
    QString text;
    int messages = 0;
    std::function<void()> onMessage; // runs before the message is "answered"
};

class RecordingDialogs : public TUserDialogs
{
public:
    explicit RecordingDialogs(DialogLog& log) : m_log(log) {}
    std::optional<QStringList> OpenFiles(QWidget*, const QString&) override { return std::nullopt; }
    void Message(QWidget*, QMessageBox::Icon, const QString& caption, const QString& text) override;

private:
    DialogLog& m_log;
};

// A temporary folder with `standin` copied in as zarvo.exe and `inputs` empty .wav files.
class EncoderFolder
{
public:
    EncoderFolder(const QString& standin, int inputs);
    bool isValid() const { return m_valid; }
    QString folder() const { return m_dir.path() + u'/'; }
    QList<QUrl> inputUrls() const { return m_inputs; }

private:
    QTemporaryDir m_dir;
    QList<QUrl> m_inputs;
    bool m_valid = false;
};

// The main window, shown offscreen and exposed, with its encoder folder and inputs set.
struct WindowUnderTest
{
    DialogLog log;
    std::unique_ptr<TMainForm> form;

    explicit WindowUnderTest(const EncoderFolder& encoder);
    // Presses Encode and runs the event loop until the closing message; seconds taken, or -1
    // when no message came within the timeout.
    double RunBatch(int timeoutMs = 600000);
};

// The arguments, one list per input, that the window's batch starts: program first.
std::vector<std::vector<std::string>> BatchCommands(TMainForm& form, const EncoderFolder& encoder);

} // namespace bench
