#pragma once

#include <QMainWindow>
#include <QPointer>

namespace orvanto {

class AboutDialog;
class DesktopServices;
class DownloadModel;
class EngineUpdateDialog;
class EngineUpdater;
class PreferencesDialog;
class QuitController;

// The one window: the content view and the application's menu. Closing it is a quit request.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(DownloadModel& model, DesktopServices& services, EngineUpdater& updater,
               QuitController& quit, QWidget* parent = nullptr);

    // "Mettre à jour le moteur…": the update dialog, brought forward when already open.
    EngineUpdateDialog* openEngineUpdate();
    // "Préférences…", likewise.
    PreferencesDialog* openPreferences();

    // A later launch's link (maybe empty): the window comes forward and the link goes into the
    // field, unless a run is on (refused, as a drop is).
    void handOver(const QString& link);

protected:
    void closeEvent(QCloseEvent* event) override;
    // A link dropped anywhere on the window fills the link field, unless a run is on.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void bringForward();
    void buildMenu(DesktopServices& services);
    void openAbout();

    DownloadModel& m_model;
    QuitController& m_quit;
    EngineUpdater& m_updater;
    QPointer<AboutDialog> m_about;
    QPointer<EngineUpdateDialog> m_engineUpdate;
    QPointer<PreferencesDialog> m_preferences;
};

} // namespace orvanto
