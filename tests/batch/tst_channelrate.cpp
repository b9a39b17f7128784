// "По числу каналов" through the real window: each file of one batch gets the rate of its
// channels, the rate list says why it is disabled, and the hint and the details tell the rate.
#include "app/channelrateoption.h"
#include "batchfixture.h"
#include "engine/settingsstore.h"
#include "wavmaker.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QTabWidget>

#include <cmath>
#include <numbers>

// Feeds WAV, FLAC and MKV files of one, two and six channels to the batch window and checks the
// switches recorded for each encoder run. The option is switched only through the rate list's
// context menu, and that switch is a flip, so each test relies on starting with it off. The setup
// therefore deletes the stored settings before it opens a window, and the teardown restores the
// defaults before it destroys the window.
class TestChannelRate : public QObject
{
    Q_OBJECT

private:
    BatchFixture f;
    // Belongs to the current window, so it dangles once f.form is reset and must be looked up
    // again after each OpenWindow().
    QComboBox* rates = nullptr;

    // Right-clicks the widget as a user would (a disabled one passes the click to its page).
    static QMenu* menuOf(QWidget* widget)
    {
        // sendEvent() delivers synchronously and takes no ownership, which is why the event can
        // live on the stack.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), widget->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(widget, &event);
        QMenu* menu = nullptr;
        (void)QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 2000);
        // QVERIFY returns without a value and cannot be used in a function that returns a pointer,
        // so a missing menu aborts the whole program.
        if (!menu)
            qFatal("no menu opened on %s", qPrintable(widget->objectName()));
        return menu;
    }

    void toggleByChannels()
    {
        QMenu* menu = menuOf(rates);
        // findChild() sees only the menu's own descendants; an action owned elsewhere and merely
        // added to the menu is found by its caption below.
        auto* action = menu->findChild<QAction*>("RateByChannelsAction");
        if (!action)
            for (QAction* a : menu->actions())
                if (a->text() == TChannelRateOption::Caption())
                    action = a;
        // A failed check leaves only this helper: the failure is recorded, but the calling test
        // runs on.
        QVERIFY2(action, "the rate list's menu offers no By channels");
        QVERIFY(action->isCheckable());
        QVERIFY(!action->toolTip().isEmpty());
        // Flips the checkable action, so a second call undoes the first. Triggering from code does
        // not close the popup, and one left open could be taken for the next menu by menuOf().
        action->trigger();
        menu->close();
    }

    // A second of a tone in each of `channels` channels, as WAV, or through ffmpeg as `name`.
    QString makeFile(const QString& name, int channels, const QStringList& ffmpegArgs = {})
    {
        // The intermediate WAV needs a name of its own, as ffmpeg cannot read and write one file:
        // song.flac is made from song.flac.source.wav, which is removed afterwards.
        const QString wav = f.tmp.path() + "/in/" + (ffmpegArgs.isEmpty() ? name : name + ".source.wav");
        QDir().mkpath(f.tmp.path() + "/in");
        WavPlan plan;
        plan.channels = channels;
        plan.samples = 48000;
        // The channel argument is ignored, so all channels carry the same 440 Hz tone, about 109
        // samples a cycle.
        plan.signal = [](int, std::int64_t i) { return 0.1 * std::sin(2 * std::numbers::pi * 440 * double(i) / 48000); };
        if (!WriteWav(wav, plan))
            qFatal("cannot write %s", qPrintable(wav));
        if (ffmpegArgs.isEmpty())
            return wav;
        const QString path = f.tmp.path() + "/in/" + name;
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y", "-i", wav} + ffmpegArgs + QStringList{path});
        // waitForFinished() is also false when ffmpeg could not start or ran past 60 seconds; the
        // exit code counts only after a finish.
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            qFatal("ffmpeg cannot make %s", qPrintable(name));
        QFile::remove(wav);
        return path;
    }

    static QString rateOf(const StandinRun& run)
    {
        // A "-b" that ends the list has no value and gives "none", just as a missing one does.
        const qsizetype at = run.args.indexOf("-b");
        return at >= 0 && at + 1 < run.args.size() ? QString::fromUtf8(run.args[at + 1]) : QStringLiteral("none");
    }

private slots:
    void initTestCase() { QVERIFY(f.Prepare()); }
    void init()
    {
        // A choice remembered from an earlier run would make the first toggle switch the option
        // off instead of on.
        QFile::remove(TSettingsStore::DefaultPath());
        QVERIFY(f.OpenWindow());
        f.form->findChild<QTabWidget*>("PageControl")->setCurrentIndex(0);
        rates = f.form->findChild<QComboBox*>("cbCBR");
    }
    void cleanup()
    {
        f.form->RestoreDefaults();
        f.form.reset();
    }

    void eachFileGetsTheRateOfItsChannels()
    {
        // Taken before the toggle, which replaces the tooltip, to compare with once the option is
        // off again.
        const QString ownToolTip = rates->toolTip();
        toggleByChannels();
        QVERIFY(!rates->isEnabled());
        QCOMPARE(rates->toolTip(), TChannelRateOption::ListToolTip());

        const QString mono = makeFile("memo.wav", 1);
        const QString stereo = makeFile("song.flac", 2, {"-c:a", "flac"});
        const QString film = makeFile("film.mkv", 6, {"-c:a", "flac", "-ch_layout", "5.1"});
        const QString broken = f.tmp.path() + "/in/broken.flac";
        {
            // The inner block closes the file, so its bytes are on disk before the window gets to
            // read it.
            QFile junk(broken);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("not a FLAC file at all");
        }
        // The answer is queued before the click that asks for it. The order here is the list's
        // order: row 1 is song.flac, and the rates are compared in the same sequence.
        f.dialogs.openAnswers.push_back(QStringList{mono, stereo, film, broken});
        QTest::mouseClick(f.form->findChild<QPushButton*>("btAdd"), Qt::LeftButton);

        // The hint of the stereo file tells its rate; so does each entry's hover text.
        QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.list->visualItemRect(f.list->item(1)).center());
        QTRY_VERIFY2(f.list->toolTip().endsWith("Bit rate by channels: 192 kbit/s for 2 channels"),
                     qPrintable(f.list->toolTip()));

        f.form->findChild<QLineEdit*>("edOutput")->setText(f.outDir);
        f.Encode();
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 30000);
        QStringList given;
        // One run per file is expected: 1 channel gives 96, 2 give 192, 6 give 448, and
        // broken.flac gives 384.
        for (const StandinRun& run : f.Runs())
            given << rateOf(run);
        // The unreadable file keeps the list's own rate, and the details say why.
        QCOMPARE(given, (QStringList{"96", "192", "448", "384"}));
        const QString details = f.dialogs.messages.last().details;
        QVERIFY2(details.contains("Bit rate by channels: 96 kbit/s for 1 channel"), qPrintable(details));
        QVERIFY2(details.contains("the channels cannot be read, encoded at the list's 384 kbit/s"), qPrintable(details));

        // Off again: the list is back with its own tooltip.
        toggleByChannels();
        QVERIFY(rates->isEnabled());
        QCOMPARE(rates->toolTip(), ownToolTip);
    }

    // The option picks constant rates: a variable rate stays as set; a disc's limit still holds.
    void variableRateAndTargetsAsToday_data()
    {
        QTest::addColumn<bool>("vbr");
        QTest::addColumn<QStringList>("switches");
        QTest::newRow("CBR: by channels") << false << QStringList{"-b", "192"};
        QTest::newRow("VBR: -q as set") << true << QStringList{"-q", "220"};
    }

    void variableRateAndTargetsAsToday()
    {
        QFETCH(bool, vbr);
        QFETCH(QStringList, switches);
        toggleByChannels();
        if (vbr)
            f.form->findChild<QRadioButton*>("rbVBR")->setChecked(true);
        f.dialogs.openAnswers.push_back(QStringList{makeFile("stereo.wav", 2)});
        QTest::mouseClick(f.form->findChild<QPushButton*>("btAdd"), Qt::LeftButton);
        f.form->findChild<QLineEdit*>("edOutput")->setText(f.outDir);
        f.Encode();
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 20000);
        // Must hold before first() is called, which is invalid on an empty list.
        QCOMPARE(f.Runs().size(), 1);
        QList<QByteArray> args = f.Runs().first().args;
        // Only the first two arguments are compared, so the rate switch has to lead the command
        // line: "-b 192" for the stereo file, or "-q 220" with the variable rate.
        QCOMPARE(QStringList({QString::fromUtf8(args[0]), QString::fromUtf8(args[1])}), switches);
    }

    void theChoiceIsRememberedAndTheDefaultsClearIt()
    {
        toggleByChannels();
        // The second window can know the choice only from what was stored, since init(), which
        // deletes the settings, does not run between the two.
        f.form->close();
        f.form.reset();
        QVERIFY(f.OpenWindow());
        rates = f.form->findChild<QComboBox*>("cbCBR");
        QVERIFY(f.form->CurrentSettings().RateByChannels);
        QVERIFY(!rates->isEnabled());
        // Takes effect on the open window at once: both the setting and the list's enabled state
        // are checked without reopening.
        f.form->RestoreDefaults();
        QVERIFY(!f.form->CurrentSettings().RateByChannels);
        QVERIFY(rates->isEnabled());
    }
};

// The class is declared in a .cpp file, so the moc output included below has to be compiled with
// it.
QTEST_MAIN(TestChannelRate)
#include "tst_channelrate.moc"
