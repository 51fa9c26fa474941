// The desktop's side of a download, over a session bus this test starts: the end notification
// (to a recording notification service) and the task bar progress (to a recording listener).

#include "ModelTestSupport.h"
#include "platform/EndNotifier.h"
#include "platform/TaskbarProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>

using namespace orvanto;
using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the end notification and the task bar progress against a private session bus, with this
// process playing both the program and the desktop. initTestCase() must start the daemon and
// publish its address before the bus is first used. Calls to the notification service land in
// m_server's list, which init() empties before each test. Each test then starts a link on a fake
// engine, waits for the model to go idle and compares what arrived over the bus. Because delivery
// is asynchronous, expected messages are polled for, and absent ones are given a fixed time to
// turn up.
const QString appId = u"example.kestrine.Orvanto"_s;

} // namespace

// Stands for the desktop's notification server.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown
    {
        QString appName, icon, summary, body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Shown> shown;

    // The notification server's signal that the user chose `action` on notification `id`.
    static void invoke(uint id, const QString& action)
    {
        // The signal is broadcast with no addressee, so a receiver has to tell by the id whether
        // it is concerned. Keeping `id` a uint gives the signature "us" that the notification
        // interface defines.
        QDBusMessage signal =
            QDBusMessage::createSignal(u"/org/freedesktop/Notifications"_s,
                                       u"org.freedesktop.Notifications"_s, u"ActionInvoked"_s);
        signal << id << action;
        QDBusConnection::sessionBus().send(signal);
    }

public slots:
    uint Notify(const QString& appName, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int)
    {
        // The initialisation goes by position: four neighbouring fields are strings, so a changed
        // order in Shown would still compile and mix them up.
        shown.append({appName, icon, summary, body, actions, hints});
        // The id follows from the list's length after the append: the first notification after a
        // clear gets 1 + 40 = 41, the second 42.
        return uint(shown.size()) + 40;
    }
};

// Records the LauncherEntry updates seen on the bus.
class LauncherListener : public QObject
{
    Q_OBJECT

public:
    QList<QPair<double, bool>> updates;
    QStringList uris;

public slots:
    // Connected by its textual signature, so its parameter types must match the SLOT() string. A
    // property missing from the map is recorded as 0.0 or false.
    void onUpdate(const QString& uri, const QVariantMap& properties)
    {
        uris.append(uri);
        updates.append({properties.value(u"progress"_s).toDouble(),
                        properties.value(u"progress-visible"_s).toBool()});
    }
};

class DesktopIntegrationTest : public QObject
{
    Q_OBJECT

    QProcess m_bus;
    QTemporaryDir m_settingsDir;
    NotificationServer m_server;

private slots:
    void initTestCase()
    {
        useTemporarySettings(m_settingsDir.path());
        // With --nofork the daemon stays this process's child, so cleanupTestCase() can kill it;
        // --print-address makes it write its address to the output read below.
        m_bus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address"_s});
        QVERIFY2(m_bus.waitForReadyRead(10'000), "dbus-daemon did not start");
        // Must come before the first sessionBus() call: Qt reads the variable when it opens that
        // shared connection, then keeps the connection. trimmed() drops the line end.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        // The object is exported before the name is claimed, so whoever sees the name can already
        // call Notify.
        QVERIFY(bus.registerObject(u"/org/freedesktop/Notifications"_s, &m_server,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(u"org.freedesktop.Notifications"_s));
    }
    void cleanupTestCase()
    {
        m_bus.kill();
        m_bus.waitForFinished();
    }
    // Also restarts the ids, so the first notification of each test row is 41.
    void init() { m_server.shown.clear(); }

    void endIsAnnouncedWhenTheWindowIsInactive_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("summary"); // "" = no notification
        QTest::addColumn<bool>("reveals");
        QTest::newRow("success") << u"/success"_s << false << u"C’est téléchargé !"_s << true;
        QTest::newRow("failure") << u"/fail"_s << false << u"Ce lien n’a pas pu être téléchargé."_s
                                 << false;
        QTest::newRow("cancel") << u"/wait"_s << true << u""_s << false;
    }
    void endIsAnnouncedWhenTheWindowIsInactive()
    {
        QFETCH(QString, link);
        QFETCH(bool, cancel);
        QFETCH(QString, summary);
        QFETCH(bool, reveals);
        EngineRun run;
        QWidget window; // never shown, so never active
        EndNotifier notifier(*run.model, window, appId);
        if (cancel) {
            QVERIFY(run.startWaiting(link) > 0);
            run.model->cancel();
        } else {
            run.startLink(link);
        }
        QVERIFY(run.waitUntilIdle());
        if (summary.isEmpty()) {
            // An absence has no event to wait for, so a late call gets 200 ms in the event loop to
            // arrive.
            QTest::qWait(200);
            QVERIFY(m_server.shown.isEmpty());
            return;
        }
        QVERIFY(waitUntil([&] { return !m_server.shown.isEmpty(); }, 5000));
        QCOMPARE(m_server.shown.size(), 1);
        const NotificationServer::Shown& shown = m_server.shown.first();
        QCOMPARE(shown.appName, u"Orvanto"_s);
        QCOMPARE(shown.icon, appId);
        QCOMPARE(shown.summary, summary);
        QCOMPARE(shown.body, run.model->detail());
        QCOMPARE(shown.hints.value(u"desktop-entry"_s).toString(), appId);
        // Actions travel as a flat list of key and label pairs, so two entries are one action.
        QCOMPARE(shown.actions.size(), reveals ? 2 : 0);
        if (!reveals)
            return;

        // 999 was never returned by Notify, so it must reveal nothing.
        NotificationServer::invoke(999, u"default"_s); // another program's notification
        QTest::qWait(100);
        QVERIFY(run.services.revealed.isEmpty());
        // 41 is the id of the single notification checked above: list length 1 plus 40.
        NotificationServer::invoke(41, u"default"_s);
        QVERIFY(waitUntil([&] { return !run.services.revealed.isEmpty(); }, 5000));
        QCOMPARE(run.services.revealed.first(), run.model->files());
    }

    void activeWindowIsNotInterrupted()
    {
        EngineRun run;
        QWidget window;
        window.show();
        window.activateWindow();
        // Activation is asynchronous; without this wait the download could end while the window is
        // still inactive.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        EndNotifier notifier(*run.model, window, appId);
        run.startLink(u"/success"_s);
        QVERIFY(run.waitUntilIdle());
        QTest::qWait(200);
        QVERIFY(m_server.shown.isEmpty());
    }

    // Nothing goes out while no known dock is on the bus; with one there, whole percents at most
    // once a second; a dock that comes during a run is told the share at once.
    void taskbarFollowsTheShare()
    {
        LauncherListener listener;
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Empty service and path match any sender and object, so only the interface and signal
        // name select the updates.
        QVERIFY(bus.connect({}, {}, u"com.canonical.Unity.LauncherEntry"_s, u"Update"_s, &listener,
                            SLOT(onUpdate(QString, QVariantMap))));
        EngineRun run;
        TaskbarProgress progress(*run.model, appId);
        run.startLink(u"/success"_s);
        QVERIFY(run.waitUntilIdle());
        // One full gap plus a margin, so that an update held back by the rate limit would have
        // shown up too.
        QTest::qWait(TaskbarProgress::minimumGapMs + 200);
        QCOMPARE(listener.updates, (QList<QPair<double, bool>>()));

        const QString dock = TaskbarProgress::dockNames().first();
        QVERIFY(bus.registerService(dock));
        // Gives the name back even when a failed check returns early, and covers the second
        // registration below as well.
        const auto leave = qScopeGuard([&] { bus.unregisterService(dock); });
        QElapsedTimer clock;
        // Started before the run, so the time measured includes the whole gap between the two
        // updates; a second update sent too soon makes the check below fail.
        clock.start();
        run.startLink(u"/success"_s);
        QVERIFY(run.waitUntilIdle());
        // The fake engine reports 1024, 2048 and 4096 of 4096 bytes at once, then ends: the
        // first share goes out, and a second later the state as it then stands.
        const QList<QPair<double, bool>> expected{{0.25, true}, {0.0, false}};
        // The first share is 1024 / 4096 = 0.25; 0.5 and 1.0 fall within the gap and are never
        // sent. Waiting for "at least" two leaves a surplus update to the exact comparison after
        // another gap.
        QVERIFY(waitUntil([&] { return listener.updates.size() >= expected.size(); }, 5000));
        QCOMPARE_GE(clock.elapsed(), TaskbarProgress::minimumGapMs);
        QTest::qWait(TaskbarProgress::minimumGapMs + 200);
        QCOMPARE(listener.updates, expected);
        QCOMPARE(listener.uris.first(), u"application://"_s + appId + u".desktop"_s);

        QVERIFY(bus.unregisterService(dock));
        listener.updates.clear();
        run.startLink(u"/steady"_s);
        // Declared last, so it runs first on leaving: the download is stopped while the listener,
        // the progress object and the model still exist.
        const auto stop = qScopeGuard([&] {
            run.model->cancel();
            run.waitUntilIdle();
        });
        // The share must be known before the dock appears, otherwise the first update would not
        // show that a latecomer is told of a run under way.
        QVERIFY(waitUntil([&] { return run.model->fraction().has_value(); }, 10'000));
        QTest::qWait(TaskbarProgress::minimumGapMs + 200);
        QCOMPARE(listener.updates.size(), 0);
        QVERIFY(bus.registerService(dock));
        QVERIFY(waitUntil([&] { return !listener.updates.isEmpty(); }, 5000));
        // The true flag tells this share of 0.0 from the {0.0, false} sent at the end of a run.
        QCOMPARE(listener.updates.first(), (QPair<double, bool>(0.0, true)));
    }
};

QTEST_MAIN(DesktopIntegrationTest)
#include "DesktopIntegrationTest.moc"
