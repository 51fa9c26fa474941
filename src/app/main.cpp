// Orvanto's entry: wires the one model, the window, the quit controller and the desktop.

#include "Appearance.h"
#include "DownloadModel.h"
#include "EngineBundle.h"
#include "Icons.h"
#include "MainWindow.h"
#include "QtDesktopServices.h"
#include "QuitController.h"
#include "SignalQuit.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QSessionManager>

using namespace orvanto;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrine"));
    QApplication::setApplicationName(QStringLiteral("Orvanto"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvanto"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANTO_VERSION));
    QApplication::setWindowIcon(Icons::applicationIcon());
    // Closing the window is a quit request, answered by the quit controller.
    QApplication::setQuitOnLastWindowClosed(false);

    const QString link = QApplication::arguments().value(1);
    const QString socketPath = SingleInstance::defaultSocketPath();
    if (SingleInstance::handOver(socketPath, link))
        return 0;
    SingleInstance instance;
    instance.listen(socketPath);

    Appearance::apply(application);
    QtDesktopServices services;
    const EngineBundle bundle = EngineBundle::forApplicationDir(QApplication::applicationDirPath());
    DownloadModel model(bundle, services);
    QuitController quit(&QuitController::askWithMessageBox, [] { QApplication::quit(); });
    MainWindow window(model, services, bundle, quit);
    services.setWindow(&window);
    quit.setModel(&model);

    SignalQuit signalQuit;
    QObject::connect(&signalQuit, &SignalQuit::received, &quit,
                     [&quit] { quit.requestForcedQuit(); });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &quit,
                     [&quit](QSessionManager& manager) { quit.commitData(manager); });
    QObject::connect(&instance, &SingleInstance::activated, &window,
                     [&model, &window](const QString& handedLink) {
                         if (!handedLink.isEmpty())
                             model.setUrlText(handedLink);
                         window.bringForward();
                     });

    if (!link.isEmpty())
        model.setUrlText(link);
    window.show();
    return application.exec();
}
