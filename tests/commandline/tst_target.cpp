#include "engine/target.h"

#include <QTest>

Q_DECLARE_METATYPE(EncoderSettings)
Q_DECLARE_METATYPE(TTarget)

namespace {

const QString Encoder = QStringLiteral("/opt/zarvo gui/zarvo.exe");

EncoderSettings AtKbps(const QString& kbps)
{
    EncoderSettings s;
    s.CbrBitrate = int(PickListItems("cbCBR").indexOf(kbps));
    return s;
}

EncoderSettings Variable(const QString& quality)
{
    EncoderSettings s;
    s.RateMode = TRateMode::Vbr;
    s.VbrQuality = quality;
    return s;
}

} // namespace

class TestTarget : public QObject
{
    Q_OBJECT
private slots:
    void commandFollowsTheTarget_data();
    void commandFollowsTheTarget();
    void keysRoundTrip();
    void hintTellsTheRateChange_data();
    void hintTellsTheRateChange();
};

void TestTarget::commandFollowsTheTarget_data()
{
    QTest::addColumn<EncoderSettings>("settings");
    QTest::addColumn<TTarget>("target");
    QTest::addColumn<QStringList>("changes");  // pairs: what the composed text held, what it must hold
    QTest::addColumn<QString>("note");         // a part of the closing message's note; empty for none

    // As set: the composer's text and arguments exactly, whatever the options.
    QTest::newRow("as set, start settings") << EncoderSettings{} << TTarget::AsSet << QStringList{} << "";
    QTest::newRow("as set, 640 kbit/s") << AtKbps("640") << TTarget::AsSet << QStringList{} << "";
    QTest::newRow("as set, VBR") << Variable("220") << TTarget::AsSet << QStringList{} << "";

    const QStringList dvdRate{" -adconvtyp 0", " -adconvtyp 0 -rate 48000"};
    QTest::newRow("DVD, 384 kbit/s kept") << EncoderSettings{} << TTarget::DvdVideo << dvdRate << "";
    QTest::newRow("DVD, 448 kbit/s kept") << AtKbps("448") << TTarget::DvdVideo << dvdRate << "";
    QTest::newRow("DVD, 640 kbit/s lowered")
        << AtKbps("640") << TTarget::DvdVideo << (QStringList{" -b 640", " -b 448"} + dvdRate)
        << "DVD-Video takes at most 448 kbit/s: encoded at 448 kbit/s, not 640.";
    QTest::newRow("DVD, 512 kbit/s lowered")
        << AtKbps("512") << TTarget::DvdVideo << (QStringList{" -b 512", " -b 448"} + dvdRate) << "not 512";
    QTest::newRow("DVD, VBR made constant")
        << Variable("220") << TTarget::DvdVideo << (QStringList{" -q 220", " -b 448"} + dvdRate)
        << "DVD-Video takes a constant bit rate: encoded at 448 kbit/s, not at variable bit rate (-q 220).";
    QTest::newRow("DVD, VBR field emptied")
        << Variable("") << TTarget::DvdVideo << (QStringList{" -q  -dynrng", " -b 448 -dynrng"} + dvdRate) << "(-q )";
    QTest::newRow("Blu-ray, 640 kbit/s kept") << AtKbps("640") << TTarget::BluRay << dvdRate << "";
    QTest::newRow("Blu-ray, VBR made constant")
        << Variable("900") << TTarget::BluRay << (QStringList{" -q 900", " -b 640"} + dvdRate)
        << "Blu-ray takes a constant bit rate: encoded at 640 kbit/s";
}

void TestTarget::commandFollowsTheTarget()
{
    QFETCH(EncoderSettings, settings);
    QFETCH(TTarget, target);
    QFETCH(QStringList, changes);
    QFETCH(QString, note);

    const EncoderCommandLine composed = ComposeCommandLine(settings, Encoder);
    EncoderCommandLine command = composed;
    const QString givenNote = ApplyTarget(target, command);

    QString expected = composed.Text;
    for (qsizetype i = 0; i + 1 < changes.size(); i += 2) {
        QVERIFY2(expected.contains(changes[i]), qPrintable("the composed text lacks '" + changes[i] + "'"));
        expected.replace(changes[i], changes[i + 1]);
    }
    QCOMPARE(command.Text, expected);
    QCOMPARE(command.Program, composed.Program);
    // The arguments are what the text shows, one for one, before and after the file tail.
    AppendFileTail(command, QStringLiteral("/in dir/a b.wav"), QStringLiteral("/out/a b.ac3"));
    QCOMPARE(command.Text, '"' + Encoder + "\" " + command.Arguments.mid(0, command.Arguments.size() - 2).join(' ') +
                               " \"/in dir/a b.wav\" \"/out/a b.ac3\"");
    QCOMPARE(command.Arguments.mid(command.Arguments.size() - 2), (QStringList{"/in dir/a b.wav", "/out/a b.ac3"}));
    if (target == TTarget::AsSet)
        QCOMPARE(command.Arguments.mid(0, command.Arguments.size() - 2), composed.Arguments);

    if (note.isEmpty())
        QVERIFY2(givenNote.isEmpty(), qPrintable("unexpected note: " + givenNote));
    else
        QVERIFY2(givenNote.contains(note), qPrintable("the note reads: " + givenNote));
}

void TestTarget::keysRoundTrip()
{
    for (TTarget target : {TTarget::AsSet, TTarget::DvdVideo, TTarget::BluRay})
        QCOMPARE(TargetFromKey(TargetKey(target)), std::optional(target));
    QCOMPARE(TargetKey(TTarget::DvdVideo), QStringLiteral("dvd-video"));
    for (const QString damaged : {"", "DVD-Video", "dvd", "blu-ray ", "2"})
        QVERIFY2(!TargetFromKey(damaged), qPrintable("'" + damaged + "' was taken as a target"));
}

void TestTarget::hintTellsTheRateChange_data()
{
    QTest::addColumn<TTarget>("target");
    QTest::addColumn<quint32>("fileRate");
    QTest::addColumn<QString>("line");

    QTest::newRow("DVD, CD rate") << TTarget::DvdVideo << 44100u << QStringLiteral("DVD-Video: 44100 Hz → 48000 Hz");
    QTest::newRow("Blu-ray, 96 kHz") << TTarget::BluRay << 96000u << QStringLiteral("Blu-ray: 96000 Hz → 48000 Hz");
    QTest::newRow("DVD, 8 kHz") << TTarget::DvdVideo << 8000u << QStringLiteral("DVD-Video: 8000 Hz → 48000 Hz");
    QTest::newRow("DVD, 192 kHz") << TTarget::DvdVideo << 192000u << QStringLiteral("DVD-Video: 192000 Hz → 48000 Hz");
    QTest::newRow("DVD, already 48 kHz") << TTarget::DvdVideo << 48000u << QString();
    QTest::newRow("as set, CD rate") << TTarget::AsSet << 44100u << QString();
}

void TestTarget::hintTellsTheRateChange()
{
    QFETCH(TTarget, target);
    QFETCH(quint32, fileRate);
    QFETCH(QString, line);
    QCOMPARE(TargetRateChange(target, fileRate), line);
}

QTEST_GUILESS_MAIN(TestTarget)
#include "tst_target.moc"
