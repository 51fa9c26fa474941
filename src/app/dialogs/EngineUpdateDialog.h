#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace orvanto {

class DownloadModel;
class EngineUpdater;
class LiveLabel;
class UserEngines;

// The engine in use (version, age, origin), the update channel and the weekly check, and the
// update itself with its progress and its outcome in French; one step back when there is one.
class EngineUpdateDialog : public QDialog
{
    Q_OBJECT

public:
    EngineUpdateDialog(EngineUpdater& updater, DownloadModel& model, UserEngines& engines,
                       QWidget* parent = nullptr);

    void startUpdate();

private:
    void showEngineInUse();
    void showBusy();
    void showProgress(qint64 received, qint64 total);
    void showStep(const QString& step);
    void showOutcome(const QString& text, bool failed);

    EngineUpdater& m_updater;
    DownloadModel& m_model;
    UserEngines& m_engines;
    QLabel* m_version = nullptr;
    QLabel* m_origin = nullptr;
    QComboBox* m_channel = nullptr;
    QProgressBar* m_progress = nullptr;
    LiveLabel* m_outcome = nullptr;
    QPushButton* m_updateButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_rollBackButton = nullptr;
};

} // namespace orvanto
