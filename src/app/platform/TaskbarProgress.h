#pragma once

#include <QObject>

#include <optional>

namespace orvanto {

class DownloadModel;

// Shows the download's share on the dock or task bar icon where the desktop listens
// (com.canonical.Unity.LauncherEntry): visible while a run with a known share goes on.
class TaskbarProgress : public QObject
{
    Q_OBJECT

public:
    TaskbarProgress(DownloadModel& model, const QString& desktopEntry, QObject* parent = nullptr);

private:
    void update();

    DownloadModel& m_model;
    QString m_appUri;
    // What the desktop was last told, in whole percents; nothing when hidden.
    std::optional<int> m_shown;
};

} // namespace orvanto
