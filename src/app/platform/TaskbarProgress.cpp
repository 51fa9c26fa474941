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
}

void TaskbarProgress::update()
{
    std::optional<int> percent;
    if (m_model.isRunning() && m_model.fraction())
        percent = int(std::floor(*m_model.fraction() * 100));
    // Whole percents only: the bus hears at most a hundred updates per download.
    if (percent == m_shown)
        return;
    m_shown = percent;
    QDBusMessage update = QDBusMessage::createSignal(
        QStringLiteral("/example/kestrine/Orvanto/LauncherEntry"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    update << m_appUri
           << QVariantMap{{QStringLiteral("progress"), percent.value_or(0) / 100.0},
                          {QStringLiteral("progress-visible"), percent.has_value()}};
    QDBusConnection::sessionBus().send(update);
}

} // namespace orvanto
