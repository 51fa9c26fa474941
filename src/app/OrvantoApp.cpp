#include "OrvantoApp.h"

#include "Appearance.h"
#include "BuildSettings.h"
#include "DownloadModel.h"
#include "EndNotifier.h"
#include "EngineBundle.h"
#include "Icons.h"
#include "MainWindow.h"
#include "QtDesktopServices.h"
#include "QuitController.h"
#include "SignalQuit.h"
#include "SingleInstance.h"
#include "TaskbarProgress.h"

#include <QSessionManager>

namespace orvanto {

struct OrvantoApp::Parts
{
    Parts()
        : bundle(EngineBundle::forApplicationDir(QApplication::applicationDirPath())),
          model(bundle, services),
          quit(&QuitController::askWithMessageBox, [] { QApplication::quit(); }),
          window(model, services, bundle, quit),
          endNotifier(model, window, BuildSettings::applicationId()),
          taskbarProgress(model, BuildSettings::applicationId())
    {}

    SingleInstance instance;
    QtDesktopServices services;
    EngineBundle bundle;
    DownloadModel model;
    QuitController quit;
    MainWindow window;
    EndNotifier endNotifier;
    TaskbarProgress taskbarProgress;
    SignalQuit signalQuit;
};

OrvantoApp::OrvantoApp(int& argc, char** argv) : m_application(argc, argv)
{
    QApplication::setOrganizationName(QStringLiteral("Kestrine"));
    QApplication::setApplicationName(QStringLiteral("Orvanto"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvanto"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANTO_VERSION));
    QGuiApplication::setDesktopFileName(BuildSettings::applicationId());
    QApplication::setWindowIcon(Icons::applicationIcon());
    // Closing the window is a quit request, answered by the quit controller.
    QApplication::setQuitOnLastWindowClosed(false);
}

OrvantoApp::~OrvantoApp() = default;

bool OrvantoApp::start()
{
    const QString link = QApplication::arguments().value(1);
    const QString socketPath = SingleInstance::defaultSocketPath();
    if (SingleInstance::handOver(socketPath, link))
        return false;

    Appearance::apply(m_application);
    m_parts = std::make_unique<Parts>();
    Parts& parts = *m_parts;
    parts.instance.listen(socketPath);
    parts.services.setWindow(&parts.window);
    parts.quit.setModel(&parts.model);

    QObject::connect(&parts.signalQuit, &SignalQuit::received, &parts.quit,
                     [&parts] { parts.quit.requestForcedQuit(); });
    QObject::connect(&m_application, &QGuiApplication::commitDataRequest, &parts.quit,
                     [&parts](QSessionManager& manager) { parts.quit.commitData(manager); });
    QObject::connect(&parts.instance, &SingleInstance::activated, &parts.window,
                     [&parts](const QString& handedLink) {
                         if (!handedLink.isEmpty())
                             parts.model.setUrlText(handedLink);
                         parts.window.bringForward();
                     });
    if (!link.isEmpty())
        parts.model.setUrlText(link);
    parts.window.show();
    return true;
}

MainWindow& OrvantoApp::window()
{
    return m_parts->window;
}

int OrvantoApp::run()
{
    return QApplication::exec();
}

} // namespace orvanto
