/*
 * Model signals, a timer and the arrival of a dock all lead to update(), which compares the
 * current percentage with the one last sent and then sends, waits or does nothing. Docks are
 * tracked in m_docks from bus name changes and one initial listing. send() records both the value
 * and the time, on which the next comparison and the minimum gap rest.
 */
#include "platform/TaskbarProgress.h"

#include "DownloadModel.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include <cmath>

namespace orvanto {

TaskbarProgress::TaskbarProgress(DownloadModel& model, const QString& desktopEntry, QObject* parent)
    : QObject(parent), m_model(model),
      m_appUri(QStringLiteral("application://") + desktopEntry + QStringLiteral(".desktop"))
{
    connect(&m_model, &DownloadModel::fractionChanged, this, &TaskbarProgress::update);
    connect(&m_model, &DownloadModel::isRunningChanged, this, &TaskbarProgress::update);
    // Single shot: one delayed update is enough, since it reads the model afresh when it fires.
    m_turn.setSingleShot(true);
    connect(&m_turn, &QTimer::timeout, this, &TaskbarProgress::update);
}

const QStringList& TaskbarProgress::dockNames()
{
    static const QStringList names{
        QStringLiteral("com.canonical.Unity"), QStringLiteral("org.kde.plasmashell"),
        QStringLiteral("org.gnome.Shell"),     QStringLiteral("net.launchpad.plank"),
        QStringLiteral("org.kde.lattedock"),
    };
    return names;
}

void TaskbarProgress::update()
{
    if (!m_watching)
        watchDocks();
    std::optional<int> percent;
    // Rounded down, so a share of 0.999 gives 99 and 100 appears only when the share is complete.
    if (m_model.isRunning() && m_model.fraction())
        percent = int(std::floor(*m_model.fraction() * 100));
    // A waiting turn is dropped as well: the value may have returned to what is already shown, or
    // no dock is left to hear it.
    if (percent == m_shown || m_docks.isEmpty())
        return m_turn.stop();
    // Before the first send there is no time to measure from, so the gap counts as elapsed and the
    // value goes out at once.
    const qint64 since = m_sent.isValid() ? m_sent.elapsed() : minimumGapMs;
    if (since < minimumGapMs) {
        // If the last send was 300 ms ago, the timer starts for 700 ms. Further changes leave it
        // running, because restarting it would serve no purpose: it reads the latest value anyway.
        if (!m_turn.isActive())
            m_turn.start(int(minimumGapMs - since));
        return;
    }
    send(percent);
}

void TaskbarProgress::watchDocks()
{
    // Set before the connection is checked, so a missing bus is not tried again at every update.
    m_watching = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto* watcher = new QDBusServiceWatcher(this);
    watcher->setConnection(bus);
    watcher->setWatchedServices(dockNames());
    // Connected before the names are requested, so a dock that appears in between is not missed;
    // setDockPresent() ignores a name reported twice.
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& name, const QString&, const QString& owner) {
                setDockPresent(name, !owner.isEmpty());
            });
    // Those already there, without waiting on the bus.
    auto* names =
        new QDBusPendingCallWatcher(bus.interface()->asyncCall(QStringLiteral("ListNames")), this);
    connect(names, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QStringList> reply = *call;
        for (const QString& name : reply.isValid() ? reply.value() : QStringList()) {
            if (dockNames().contains(name))
                setDockPresent(name, true);
        }
        call->deleteLater();
    });
}

void TaskbarProgress::setDockPresent(const QString& name, bool present)
{
    if (present == m_docks.contains(name))
        return;
    if (!present)
        return void(m_docks.remove(name));
    // A dock that comes has been told nothing yet.
    m_docks.insert(name);
    // With nothing recorded as shown, a run at 42% differs and is sent again for the new dock,
    // while an idle model also has no percentage and sends nothing.
    m_shown.reset();
    update();
}

void TaskbarProgress::send(std::optional<int> percent)
{
    m_shown = percent;
    m_sent.start();
    QDBusMessage update = QDBusMessage::createSignal(
        QStringLiteral("/example/kestrine/Orvanto/LauncherEntry"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    // The share is sent as a fraction, 42 becoming 0.42. Without a percentage, 0 goes out with
    // progress-visible false, which hides the bar.
    update << m_appUri
           << QVariantMap{{QStringLiteral("progress"), percent.value_or(0) / 100.0},
                          {QStringLiteral("progress-visible"), percent.has_value()}};
    QDBusConnection::sessionBus().send(update);
}

} // namespace orvanto
