#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

namespace orvanto {

class DownloadModel;

// Shows the download's share on the dock or task bar icon where the desktop listens
// (com.canonical.Unity.LauncherEntry): visible while a run with a known share goes on. The bus
// hears of whole percents only, at most once a second: a later change waits for its turn and
// goes out as it then stands.
class TaskbarProgress : public QObject
{
    Q_OBJECT

public:
    TaskbarProgress(DownloadModel& model, const QString& desktopEntry, QObject* parent = nullptr);

    static constexpr int minimumGapMs = 1000;

private:
    void update();
    void send(std::optional<int> percent);

    DownloadModel& m_model;
    QString m_appUri;
    // What the desktop was last told, in whole percents; nothing when hidden.
    std::optional<int> m_shown;
    QElapsedTimer m_sent;
    QTimer m_turn;
};

} // namespace orvanto
