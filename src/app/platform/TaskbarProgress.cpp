#include "platform/TaskbarProgress.h"

#include "DownloadModel.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <cmath>

namespace orvanto {

TaskbarProgress::TaskbarProgress(DownloadModel& model, const QString& desktopEntry, QObject* parent)
    : QObject(parent), m_model(model),
      m_appUri(QStringLiteral("application://") + desktopEntry + QStringLiteral(".desktop"))
{
    connect(&m_model, &DownloadModel::fractionChanged, this, &TaskbarProgress::update);
    connect(&m_model, &DownloadModel::isRunningChanged, this, &TaskbarProgress::update);
    m_turn.setSingleShot(true);
    connect(&m_turn, &QTimer::timeout, this, &TaskbarProgress::update);
}

void TaskbarProgress::update()
{
    std::optional<int> percent;
    if (m_model.isRunning() && m_model.fraction())
        percent = int(std::floor(*m_model.fraction() * 100));
    if (percent == m_shown)
        return m_turn.stop();
    const qint64 since = m_sent.isValid() ? m_sent.elapsed() : minimumGapMs;
    if (since < minimumGapMs) {
        if (!m_turn.isActive())
            m_turn.start(int(minimumGapMs - since));
        return;
    }
    send(percent);
}

void TaskbarProgress::send(std::optional<int> percent)
{
    m_shown = percent;
    m_sent.start();
    QDBusMessage update = QDBusMessage::createSignal(
        QStringLiteral("/example/kestrine/Orvanto/LauncherEntry"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    update << m_appUri
           << QVariantMap{{QStringLiteral("progress"), percent.value_or(0) / 100.0},
                          {QStringLiteral("progress-visible"), percent.has_value()}};
    QDBusConnection::sessionBus().send(update);
}

} // namespace orvanto
