// Runs inside its own session bus (dbus-run-session): a fake notification service, owned by a
// second connection of this process, records what the window sends.
#include "batchfixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call
    {
        QString appName, summary, body;
        QVariantMap hints;
    };
    struct Update
    {
        QString appUri;
        double progress;
        bool visible;
    };
    QList<Call> calls;
    QList<Update> updates;

public slots:
    uint Notify(const QString& appName, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap& hints, int)
    {
        calls.append({appName, summary, body, hints});
        return uint(calls.size());
    }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = "test";
        version = "1";
        specVersion = "1.2";
        return QStringLiteral("fake");
    }
    void LauncherUpdate(const QString& appUri, const QVariantMap& properties)
    {
        updates.append({appUri, properties.value("progress").toDouble(), properties.value("progress-visible").toBool()});
    }
};

class TestDesktopFeedback : public QObject
{
    Q_OBJECT

private:
    BatchFixture f;
    FakeNotifications service;
    QDBusConnection fake = QDBusConnection(QString());

    // Everything the window sent before this round trip has reached the fake service by its end:
    // the bus keeps the order of one connection's messages.
    bool RoundTrip()
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                           "/org/freedesktop/Notifications",
                                                           "org.freedesktop.Notifications", "GetServerInformation");
        QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(call));
        return QTest::qWaitFor([&] { return watcher.isFinished(); }, 5000) && !watcher.isError();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run me inside dbus-run-session");
        QVERIFY(f.Prepare());
        fake = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-notifications");
        QVERIFY(fake.registerService("org.freedesktop.Notifications"));
        QVERIFY(fake.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots));
        QVERIFY(fake.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &service,
                             SLOT(LauncherUpdate(QString, QVariantMap))));
    }
    void init()
    {
        QVERIFY(f.OpenWindow());
        service.calls.clear();
        service.updates.clear();
    }
    void cleanup() { f.form.reset(); }

    void notifiesOnlyWhenTheWindowIsInactive_data()
    {
        QTest::addColumn<bool>("active");
        QTest::newRow("window active: no notification") << true;
        QTest::newRow("another window active: notification") << false;
    }

    void notifiesOnlyWhenTheWindowIsInactive()
    {
        QFETCH(bool, active);
        QWidget other;
        if (!active) {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else {
            QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        }
        f.Script("print warning: clipping\\n\noutput AC3\n");
        f.AddEntries({"a.wav", "b.wav"});
        f.Encode();
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 10000);
        QVERIFY(RoundTrip());
        if (active) {
            QCOMPARE(service.calls.size(), 0);
            return;
        }
        QCOMPARE(service.calls.size(), 1);
        QCOMPARE(service.calls[0].appName, QStringLiteral("ZarvoGUI"));
        QCOMPARE(service.calls[0].summary, QStringLiteral("Encoding finished with warnings"));
        QCOMPARE(service.calls[0].body, QStringLiteral("2 of 2 files done."));
        QCOMPARE(service.calls[0].hints.value("desktop-entry").toString(), QStringLiteral("zarvogui"));
    }

    void launcherProgressFollowsTheWholeBatch()
    {
        f.Script("print progress: 50%\\r\\n\npause 300\nprint progress: 100%\\r\\n\npause 300\noutput AC3\n");
        f.AddEntries({"a.wav", "b.wav"});
        f.Encode();
        QTRY_VERIFY_WITH_TIMEOUT(f.Finished(), 10000);
        QVERIFY(RoundTrip());
        QTRY_VERIFY(!service.updates.isEmpty() && !service.updates.last().visible);

        QList<double> shown;
        for (const FakeNotifications::Update& u : service.updates) {
            QCOMPARE(u.appUri, QStringLiteral("application://zarvogui.desktop"));
            if (u.visible)
                shown << u.progress;
        }
        // 0 and 50 % of the first file, then of the second: a quarter of the batch per step.
        QCOMPARE(shown, (QList<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
    }
};

QTEST_MAIN(TestDesktopFeedback)
#include "tst_desktopfeedback.moc"
