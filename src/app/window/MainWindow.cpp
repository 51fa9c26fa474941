#include "window/MainWindow.h"

#include "BuildSettings.h"
#include "DesktopServices.h"
#include "DownloadModel.h"
#include "EngineUpdater.h"
#include "QuitController.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/EngineUpdateDialog.h"
#include "dialogs/PreferencesDialog.h"
#include "window/ContentView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>

namespace orvanto {

MainWindow::MainWindow(DownloadModel& model, DesktopServices& services, EngineUpdater& updater,
                       QuitController& quit, QWidget* parent)
    : QMainWindow(parent), m_model(model), m_quit(quit), m_updater(updater)
{
    setAcceptDrops(true);
    auto* content = new ContentView(model, services, this);
    setCentralWidget(content);
    connect(content, &ContentView::updateEngineRequested, this, &MainWindow::openEngineUpdate);
    connect(content, &ContentView::browserSessionRequested, this,
            [this] { openPreferences()->focusBrowserSession(); });
    buildMenu(services);
    // The window's sizes are the content's; the menu bar comes on top.
    // No title is set; a screen reader still names the window after the application.
    setAccessibleName(QGuiApplication::applicationDisplayName());
    resize(content->sizeHint() + QSize(0, menuBar()->sizeHint().height()));
}

namespace {

// One at a time: choosing the item again brings the open dialog forward.
template <typename Dialog, typename Make> Dialog* showOnce(QPointer<Dialog>& dialog, Make make)
{
    if (!dialog) {
        dialog = make();
        dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

} // namespace

void MainWindow::buildMenu(DesktopServices& services)
{
    QMenu* menu = menuBar()->addMenu(QStringLiteral("Orvanto"));
    QAction* about = menu->addAction(tr("À propos d’Orvanto"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &MainWindow::openAbout);
    QAction* preferences = menu->addAction(tr("Préférences…"));
    preferences->setObjectName(QStringLiteral("preferencesAction"));
    preferences->setMenuRole(QAction::PreferencesRole);
    // Desktops without a standard key for it get the usual Ctrl+,.
    const QKeySequence standard(QKeySequence::Preferences);
    preferences->setShortcut(standard.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Comma)
                                                : standard);
    connect(preferences, &QAction::triggered, this, &MainWindow::openPreferences);
    QAction* update = menu->addAction(tr("Mettre à jour le moteur…"));
    update->setObjectName(QStringLiteral("updateEngineAction"));
    connect(update, &QAction::triggered, this, &MainWindow::openEngineUpdate);
    QAction* product = menu->addAction(tr("Orvanto sur Kestrine"));
    connect(product, &QAction::triggered, this,
            [&services] { services.openUrl(QUrl(BuildSettings::productPageUrl())); });
    menu->addSeparator();
    QAction* quit = menu->addAction(tr("Quitter"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, [this] { m_quit.requestQuit(); });
}

void MainWindow::openAbout()
{
    // The engine the next download would use, updated or not.
    showOnce(m_about, [this] { return new AboutDialog(m_model.engineBundle(), this); });
}

EngineUpdateDialog* MainWindow::openEngineUpdate()
{
    return showOnce(m_engineUpdate, [this] {
        return new EngineUpdateDialog(m_updater, m_model, m_updater.engines(), this);
    });
}

PreferencesDialog* MainWindow::openPreferences()
{
    return showOnce(m_preferences, [this] { return new PreferencesDialog(m_model, this); });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The quit function closes every window: once the quit is granted, the close goes through.
    if (m_quit.isGranted())
        return event->accept();
    // Otherwise the quit controller ends the application when it may; the window stays.
    event->ignore();
    m_quit.requestQuit();
}

namespace {

// The link a drop carries: its first URL, or its text.
QString droppedLink(const QMimeData& data)
{
    if (data.hasUrls() && !data.urls().isEmpty())
        return data.urls().first().toString();
    return data.hasText() ? data.text() : QString();
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_model.isRunning() && !droppedLink(*event->mimeData()).trimmed().isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QString link = droppedLink(*event->mimeData());
    if (m_model.isRunning() || link.trimmed().isEmpty())
        return;
    m_model.setUrlText(link);
    event->acceptProposedAction();
}

void MainWindow::handOver(const QString& link)
{
    if (!link.isEmpty() && !m_model.isRunning())
        m_model.setUrlText(link);
    bringForward();
}

void MainWindow::bringForward()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

} // namespace orvanto
