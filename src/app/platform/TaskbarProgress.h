#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <optional>

class QDBusServiceWatcher;

namespace orvanto {

class DownloadModel;

// Shows the download's share on the dock or task bar icon where the desktop listens
// (com.canonical.Unity.LauncherEntry): visible while a run with a known share goes on. The bus
// hears of whole percents only, at most once a second: a later change waits for its turn and
// goes out as it then stands. Nothing is sent while none of the docks and task bars known to show
// it is on the bus; the bus is first looked at when a run starts.
class TaskbarProgress : public QObject
{
    Q_OBJECT

public:
    TaskbarProgress(DownloadModel& model, const QString& desktopEntry, QObject* parent = nullptr);

    static constexpr int minimumGapMs = 1000;
    // The bus names of the docks and task bars known to show the share.
    static const QStringList& dockNames();

private:
    void update();
    void send(std::optional<int> percent);
    void watchDocks();
    void setDockPresent(const QString& name, bool present);

    DownloadModel& m_model;
    QString m_appUri;
    // What the desktop was last told, in whole percents; nothing when hidden.
    std::optional<int> m_shown;
    QElapsedTimer m_sent;
    QTimer m_turn;
    bool m_watching = false;
    QSet<QString> m_docks; // those on the bus
};

} // namespace orvanto
