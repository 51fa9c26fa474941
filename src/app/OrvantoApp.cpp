/*
 * Builds the application's long-lived objects, wires them together and carries one launch from the
 * command line to the event loop. start() first claims the single instance, and builds the model,
 * window and controllers only when this process is the first. Quit signals and session logout then
 * go to the quit controller, and later launches go to the window. Work the first frame can do
 * without waits until it is painted. Call start() before window() or run(), and go on to those
 * only when it returns opened.
 */
#include "OrvantoApp.h"

#include "BuildSettings.h"
#include "CursorBlinkLimit.h"
#include "DownloadModel.h"
#include "EngineBundle.h"
#include "EngineUpdater.h"
#include "FirstFrame.h"
#include "QuitController.h"
#include "SignalQuit.h"
#include "SingleInstance.h"
#include "UserEngines.h"
#include "WeeklyEngineCheck.h"
#include "platform/EndNotifier.h"
#include "platform/QtDesktopServices.h"
#include "platform/TaskbarProgress.h"
#include "platform/Translations.h"
#include "widgets/AccessibleWidgets.h"
#include "widgets/Appearance.h"
#include "widgets/Icons.h"
#include "window/MainWindow.h"

#include <QSessionManager>

#include <cstdio>

namespace orvanto {

// Members are built in the order declared here and destroyed in reverse, whatever the initialiser
// list says. Each must therefore stay below those its constructor takes: services and bundle
// before model, quit before window, window before endNotifier.
struct OrvantoApp::Parts
{
    Parts()
        : bundle(EngineBundle::forApplicationDir(QApplication::applicationDirPath())),
          model(bundle, services), userEngines(UserEngines::defaultFolder()),
          updater(model, userEngines), weeklyCheck(updater),
          quit(&QuitController::askWithMessageBox, [] { QApplication::quit(); }),
          window(model, services, updater, quit),
          endNotifier(model, window, BuildSettings::applicationId()),
          taskbarProgress(model, BuildSettings::applicationId())
    {
        userEngines.recover();
        model.setUserEngines(&userEngines);
    }

    QtDesktopServices services;
    EngineBundle bundle;
    DownloadModel model;
    UserEngines userEngines;
    EngineUpdater updater;
    WeeklyEngineCheck weeklyCheck;
    QuitController quit;
    MainWindow window;
    EndNotifier endNotifier;
    TaskbarProgress taskbarProgress;
    SignalQuit signalQuit;
    CursorBlinkLimit cursorBlinkLimit;
};

OrvantoApp::OrvantoApp(int& argc, char** argv) : m_application(argc, argv)
{
    QApplication::setOrganizationName(QStringLiteral("Kestrine"));
    QApplication::setApplicationName(QStringLiteral("Orvanto"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvanto"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANTO_VERSION));
    QGuiApplication::setDesktopFileName(BuildSettings::applicationId());
    // Closing the window is a quit request, answered by the quit controller.
    QApplication::setQuitOnLastWindowClosed(false);
    m_warmUp.connectSessionBus();
}

// The normal path has already called finish() after the first frame; this call also covers
// launches that ended before one, such as handedOver.
OrvantoApp::~OrvantoApp()
{
    // Its bus connection is done before the application goes.
    m_warmUp.finish();
}

OrvantoApp::Launch OrvantoApp::start()
{
    // Empty when no argument was given; arguments after the first are ignored.
    const QString link = QApplication::arguments().value(1);
    // Before anything is built, so that two launches at once never make two windows.
    m_instance = std::make_unique<SingleInstance>(SingleInstance::defaultFolder());
    switch (m_instance->claim(link)) {
    case SingleInstance::Claim::handedOver:
        return Launch::handedOver;
    case SingleInstance::Claim::unanswered:
        std::fprintf(stderr, "orvanto : Orvanto est déjà ouvert mais ne répond pas ; réessaie "
                             "dans un instant.\n");
        return Launch::unanswered;
    case SingleInstance::Claim::first:
        break;
    }

    Appearance::apply(m_application);
    Translations::installFrench(m_application);
    AccessibleWidgets::install();
    m_parts = std::make_unique<Parts>();
    Parts& parts = *m_parts;
    m_instance->listen();
    // The window's constructor takes the services, so they can only learn of the window
    // afterwards.
    parts.services.setWindow(&parts.window);
    parts.quit.setModel(&parts.model);

    QObject::connect(&parts.signalQuit, &SignalQuit::received, &parts.quit,
                     [&parts] { parts.quit.requestForcedQuit(); });
    // The manager is passed by reference, which holds because sender and receiver share a thread
    // and the slot runs during the signal.
    QObject::connect(&m_application, &QGuiApplication::commitDataRequest, &parts.quit,
                     [&parts](QSessionManager& manager) { parts.quit.commitData(manager); });
    QObject::connect(m_instance.get(), &SingleInstance::activated, &parts.window,
                     &MainWindow::handOver);
    if (!link.isEmpty())
        parts.model.setUrlText(link);
    // Both calls must come before show(): they prepare for the first paint.
    paintFirstFrameOnOneThread(parts.window);
    faultInBackingStore(parts.window, m_warmUp);
    parts.window.show();
    // Drawing the icon at three sizes would hold the first frame back.
    afterFirstFrame(parts.window, [this, &parts] {
        m_warmUp.finish();
        QApplication::setWindowIcon(Icons::applicationIcon());
        parts.weeklyCheck.start();
    });
    return Launch::opened;
}

// Only after start() has returned opened; until then m_parts is null.
MainWindow& OrvantoApp::window()
{
    return m_parts->window;
}

int OrvantoApp::run()
{
    return QApplication::exec();
}

} // namespace orvanto
