#pragma once

#include <QObject>

class QWidget;

namespace orvanto {

class DownloadModel;

// Tells the desktop (org.freedesktop.Notifications) how a download ended when the window is not
// the active one; the notification's action reveals the files. Cancels are the user's own act
// and are not announced.
class EndNotifier : public QObject
{
    Q_OBJECT

public:
    EndNotifier(DownloadModel& model, const QWidget& window, const QString& desktopEntry,
                QObject* parent = nullptr);

private slots:
    void onActionInvoked(uint id, const QString& action);

private:
    void onRunningChanged();
    void notify();

    DownloadModel& m_model;
    const QWidget& m_window;
    QString m_desktopEntry;
    bool m_cancelled = false;
    uint m_shownId = 0; // the notification whose action reveals the current files
};

} // namespace orvanto
