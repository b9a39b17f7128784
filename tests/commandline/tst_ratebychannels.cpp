// The rate chosen from a file's channels, and how it meets a variable rate and a disc's limit.
#include "engine/channelrate.h"
#include "engine/commandline.h"
#include "engine/target.h"

#include <QTest>

// The table's columns and QFETCH carry values by their meta-type, so the enum is declared as one
// here, at global scope and ahead of its first use.
Q_DECLARE_METATYPE(TTarget)

class TestRateByChannels : public QObject
{
    Q_OBJECT
private slots:
    void rateOfTheFilesChannels_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("vbr");
        QTest::addColumn<TTarget>("target");
        QTest::addColumn<QStringList>("rate"); // the run's rate switch and its value
        QTest::addColumn<QString>("line");
        // Returning the row by reference lets each call go on with << and fill the columns in the
        // order they were added.
        const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
        // The rows pin down the steps: 96 for one channel, 192 for two, 320 for three and four,
        // 448 for five and more.
        row("mono") << 1 << false << TTarget::AsSet << QStringList{"-b", "96"}
                    << "Bit rate by channels: 96 kbit/s for 1 channel";
        row("stereo") << 2 << false << TTarget::AsSet << QStringList{"-b", "192"}
                      << "Bit rate by channels: 192 kbit/s for 2 channels";
        row("three") << 3 << false << TTarget::AsSet << QStringList{"-b", "320"}
                     << "Bit rate by channels: 320 kbit/s for 3 channels";
        row("quad") << 4 << false << TTarget::AsSet << QStringList{"-b", "320"}
                    << "Bit rate by channels: 320 kbit/s for 4 channels";
        row("5.0") << 5 << false << TTarget::AsSet << QStringList{"-b", "448"}
                   << "Bit rate by channels: 448 kbit/s for 5 channels";
        row("5.1") << 6 << false << TTarget::AsSet << QStringList{"-b", "448"}
                   << "Bit rate by channels: 448 kbit/s for 6 channels";
        row("7.1 folded to 5.1") << 8 << false << TTarget::AsSet << QStringList{"-b", "448"}
                                 << "Bit rate by channels: 448 kbit/s for 8 channels";
        row("5.1 for DVD: within its limit") << 6 << false << TTarget::DvdVideo << QStringList{"-b", "448"}
                                             << "Bit rate by channels: 448 kbit/s for 6 channels";
        // The list's 640 stands for an unreadable file, and the disc's limit lowers it as ever.
        row("unreadable: the list's rate") << 0 << false << TTarget::AsSet << QStringList{"-b", "640"}
                                           << "Bit rate by channels: the channels cannot be read, encoded at the "
                                              "list's 640 kbit/s";
        // The command is lowered to 448 while the line still names 640, because ChannelRateLine is
        // given the settings and the channels but not the target.
        row("unreadable for DVD: lowered to its limit") << 0 << false << TTarget::DvdVideo << QStringList{"-b", "448"}
                                                        << "Bit rate by channels: the channels cannot be read, "
                                                           "encoded at the list's 640 kbit/s";
        // With a variable rate the channels change nothing: a mono file, which would get 96 at a
        // constant rate, keeps the quality the settings start with.
        row("VBR: -q as set, no line") << 1 << true << TTarget::AsSet << QStringList{"-q", "220"} << "";
    }

    void rateOfTheFilesChannels()
    {
        QFETCH(int, channels);
        QFETCH(bool, vbr);
        QFETCH(TTarget, target);
        QFETCH(QStringList, rate);
        QFETCH(QString, line);
        EncoderSettings settings;
        // The field is a position in the list of rates, not a rate. No channel count gives 640, so
        // a row that shows it must have fallen back to the list.
        settings.CbrBitrate = 18; // "640"
        settings.RateByChannels = true;
        settings.RateMode = vbr ? TRateMode::Vbr : TRateMode::Cbr;
        // The order matters: the channels choose the rate in the settings, the command is composed
        // from them, and the target then changes the finished command. The disc's limit therefore
        // has the last word.
        EncoderCommandLine command = ComposeCommandLine(SettingsForChannels(settings, channels), "/z/zarvo.exe");
        ApplyTarget(target, command);
        // The rate switch and its value must be the first two arguments for this comparison to
        // hold.
        QCOMPARE(command.Arguments.mid(0, 2), rate);
        // The line is made from the settings as the user left them, not from the adjusted copy,
        // since it has to name the list's own rate when the channels cannot be read.
        QCOMPARE(ChannelRateLine(settings, channels), line);
    }

    void offOrNotReadYetChangesNothing()
    {
        EncoderSettings settings;
        QCOMPARE(SettingsForChannels(settings, 1), settings); // the option off
        QCOMPARE(ChannelRateLine(settings, 1), QString());
        settings.RateByChannels = true;
        // No value at all is different from 0. A missing count leaves the settings alone and gives
        // no line, while 0 stands for channels that could not be read and gives the line about the
        // list's rate.
        QCOMPARE(SettingsForChannels(settings, std::nullopt), settings);
        QCOMPARE(ChannelRateLine(settings, std::nullopt), QString());
    }
};

QTEST_GUILESS_MAIN(TestRateByChannels)
#include "tst_ratebychannels.moc"
