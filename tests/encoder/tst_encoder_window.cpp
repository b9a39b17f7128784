// The real window drives the real zarvo.exe over three generated WAVs.

#include "ac3reader.h"
#include "app/UMain.h"
#include "app/userdialogs.h"
#include "encoderrun.h"
#include "wavmaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Records the window's messages instead of showing them.
class RecordingDialogs : public TUserDialogs {
public:
    explicit RecordingDialogs(QStringList& messages) : messages_(messages) {}
    std::optional<QStringList> OpenFiles(QWidget*, const QString&) override { return std::nullopt; }
    void Message(QWidget*, QMessageBox::Icon, const QString&, const QString& text) override { messages_ << text; }
    // Every question (stop on close, create the output folder) is answered Yes.
    bool Confirm(QWidget*, const QString&, const QString&) override { return true; }

private:
    QStringList& messages_;
};

} // namespace

class TestEncoderWindow : public QObject {
    Q_OBJECT

private slots:
    void windowEncodesThreeFiles();
    void closingDuringABatchLeavesNoPartFile();
    void outputFolderThatDoesNotExist();
};

void TestEncoderWindow::windowEncodesThreeFiles()
{
    QTemporaryDir in;
    QTemporaryDir out;
    QVERIFY(in.isValid() && out.isValid());
    struct Input {
        QString name;
        int channels;
        int rate;
        std::int64_t samples;
    };
    const QList<Input> inputs = {{"stereo.wav", 2, 48000, 48000 * 2},
                                 {"surround 5.1.wav", 6, 48000, 48000},
                                 {"mono, 44.1 kHz.wav", 1, 44100, 44100 * 3 / 2}};
    QList<QUrl> urls;
    for (const Input& input : inputs) {
        WavPlan plan;
        plan.channels = input.channels;
        plan.sampleRate = input.rate;
        plan.samples = input.samples;
        QVERIFY(WriteWav(in.filePath(input.name), plan));
        urls << QUrl::fromLocalFile(in.filePath(input.name));
    }

    QStringList messages;
    TMainForm form(std::make_unique<RecordingDialogs>(messages));
    form.setEncoderFolder(QCoreApplication::applicationDirPath() + "/"); // the folder with its separator
    form.FormCreate();
    form.WMDropFiles(urls);
    form.findChild<QLineEdit*>("edOutput")->setText(out.path() + "/");
    form.btEncodeClick();
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 60000);
    QCOMPARE(messages, QStringList{"Encoding finished successfully !"});

    for (const Input& input : inputs) {
        const QString name = QString(input.name).replace(".wav", ".ac3");
        const Ac3Stream stream = ReadAc3File(out.filePath(name));
        QVERIFY2(stream.error.isEmpty(), qPrintable(name + ": " + stream.error));
        QCOMPARE(std::int64_t(stream.frames.size()), (input.samples + 256 + 1535) / 1536);
        QCOMPARE(stream.frames.front().sampleRate, input.rate);
        QCOMPARE(FullBandwidthChannels(stream.frames.front().acmod) + stream.frames.front().lfeon, input.channels);
        QCOMPARE(stream.frames.front().bitRateKbps, 384);
    }
}

// The encoder writes into a hidden ".part" file until it publishes the output; a window that
// closes during a batch must let it remove that file.
void TestEncoderWindow::closingDuringABatchLeavesNoPartFile()
{
    QTemporaryDir in;
    QTemporaryDir out;
    QVERIFY(in.isValid() && out.isValid());
    WavPlan plan;
    plan.channels = 6;
    plan.samples = 48000 * 60; // long enough to be caught while it is encoded
    QVERIFY(WriteWav(in.filePath("long.wav"), plan));

    QStringList messages;
    TMainForm form(std::make_unique<RecordingDialogs>(messages));
    form.setEncoderFolder(QCoreApplication::applicationDirPath() + "/");
    form.show();
    form.WMDropFiles({QUrl::fromLocalFile(in.filePath("long.wav"))});
    form.findChild<QLineEdit*>("edOutput")->setText(out.path());
    form.btEncodeClick();
    const auto leftInOutput = [&] { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden); };
    QTRY_VERIFY_WITH_TIMEOUT(leftInOutput().size() == 1 && leftInOutput()[0].endsWith(".part"), 20000);

    form.close();
    QCOMPARE(leftInOutput(), QStringList());
    QVERIFY(messages.isEmpty());
}

// A folder that does not exist is created when the window asks (answered Yes), then written to.
void TestEncoderWindow::outputFolderThatDoesNotExist()
{
    QTemporaryDir in;
    QVERIFY(in.isValid());
    WavPlan plan;
    QVERIFY(WriteWav(in.filePath("a.wav"), plan));
    QStringList messages;
    TMainForm form(std::make_unique<RecordingDialogs>(messages));
    form.setEncoderFolder(QCoreApplication::applicationDirPath() + "/");
    form.WMDropFiles({QUrl::fromLocalFile(in.filePath("a.wav"))});
    const QString missing = in.filePath("missing/deeper");
    form.findChild<QLineEdit*>("edOutput")->setText(missing);
    form.btEncodeClick();
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 60000);
    QCOMPARE(messages, QStringList{"Encoding finished successfully !"});
    QVERIFY(QFile::exists(missing + "/a.ac3"));
}

QTEST_MAIN(TestEncoderWindow)
#include "tst_encoder_window.moc"
