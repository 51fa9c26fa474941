#pragma once

#include "FailureCause.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace orvanto {

class DetailsPanel;
class DownloadModel;
class ElidedLabel;
class LiveLabel;
class ProgressBar;
class SteadyLabel;

// Where the download shows: status and percentage, the item's title, the progress bar, the
// detail sentence, "Ouvrir le dossier" and the details panel.
class StatusBlock : public QWidget
{
    Q_OBJECT

public:
    StatusBlock(DownloadModel& model, QWidget* parent = nullptr);

    // While a download runs, the percentage, bar and detail change at most this often.
    static constexpr int refreshMs = 100;

signals:
    void updateEngineRequested();
    void browserSessionRequested();

private:
    void showStatus();
    void announceStatus();
    void showTitle();
    void progressChanged();
    void showProgress();
    void showDetailSelectable();
    void makeHint();
    void showHint();
    void showAction(QPushButton* button, FailureAction action);
    void takeAction(FailureAction action);

    DownloadModel& m_model;
    LiveLabel* m_statusLabel;
    QLabel* m_percentLabel;
    ElidedLabel* m_titleLabel;
    ProgressBar* m_progressBar;
    SteadyLabel* m_detailLabel;
    QWidget* m_hintBox = nullptr;
    QLabel* m_hintLabel = nullptr;
    QLabel* m_adviceLabel = nullptr;
    QPushButton* m_hintAction = nullptr;
    QPushButton* m_hintAlternative = nullptr;
    QPushButton* m_openFolderButton;
    DetailsPanel* m_detailsPanel;
    QTimer m_progressRefresh;
    QElapsedTimer m_progressShown;
};

} // namespace orvanto
