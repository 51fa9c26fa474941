/*
 * Follows the model's running and cancelling signals and, when a run ends uncancelled while the
 * window is inactive, sends a notification over the session bus. The server's reply carries the
 * notification's id, kept in m_shownId, and a later ActionInvoked signal with that id opens the
 * folder. Starting another run clears the id.
 */
#include "platform/EndNotifier.h"

#include "DownloadModel.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QWidget>

namespace orvanto {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString revealAction = QStringLiteral("default");

} // namespace

EndNotifier::EndNotifier(DownloadModel& model, const QWidget& window, const QString& desktopEntry,
                         QObject* parent)
    : QObject(parent), m_model(model), m_window(window), m_desktopEntry(desktopEntry)
{
    // This D-Bus connect takes a string-based SLOT, so onActionInvoked must remain a declared slot
    // whose parameters match the signal's uint and string.
    QDBusConnection::sessionBus().connect(service, path, interface, QStringLiteral("ActionInvoked"),
                                          this, SLOT(onActionInvoked(uint, QString)));
    connect(&m_model, &DownloadModel::isRunningChanged, this, &EndNotifier::onRunningChanged);
    // Once set, the flag holds until the next run starts, even if isCancelling() turns false
    // before the run ends.
    connect(&m_model, &DownloadModel::isCancellingChanged, this,
            [this] { m_cancelled = m_cancelled || m_model.isCancelling(); });
}

void EndNotifier::onRunningChanged()
{
    if (m_model.isRunning()) {
        m_cancelled = false;
        m_shownId = 0; // a new run: an older notification no longer names its files
        return;
    }
    if (!m_cancelled && !m_window.isActiveWindow())
        notify();
}

void EndNotifier::notify()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    QStringList actions;
    // Without files there is nothing to reveal, so the notification gets no action.
    if (!m_model.files().isEmpty())
        actions << revealAction << tr("Ouvrir le dossier");
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), m_desktopEntry},
        {QStringLiteral("category"), m_model.hasError() ? QStringLiteral("transfer.error")
                                                        : QStringLiteral("transfer.complete")}};
    // D-Bus arguments are typed, hence uint(0), which replaces no earlier notification; -1 leaves
    // the display time to the server.
    call << QStringLiteral("Orvanto") << uint(0) << m_desktopEntry << m_model.status()
         << m_model.detail() << actions << hints << -1;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    const bool reveals = !actions.isEmpty();
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, reveals](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                // The reply comes asynchronously, and a new run may have started meanwhile;
                // keeping the id then would tie an old notification to the new run's files.
                if (reveals && reply.isValid() && !m_model.isRunning())
                    m_shownId = reply.value();
                finished->deleteLater();
            });
}

void EndNotifier::onActionInvoked(uint id, const QString& action)
{
    // The signal also reports actions on other applications' notifications, so the id must match;
    // 0 means that none is being tracked.
    if (id != 0 && id == m_shownId && action == revealAction)
        m_model.openFolder();
}

} // namespace orvanto
