// Stands in for the application in tests: one model for the life of the process, a slow
// observer of the log (a window with real work per line), and an engine that floods its output.
//   quit-owner quit    quits during the flood, and ends as soon as cancelForQuit says yes
//   quit-owner delete  deletes the model during the flood, then ends the application
// Prints "group N" for the engine's process group; exit status 0 when all went as planned.

#include "ModelTestSupport.h"

#include <QCoreApplication>
#include <QTimer>

#include <unistd.h>

#include <cstdio>

using namespace orvanto;
using namespace orvanto::test;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool deleteModel = argc > 1 && QByteArray(argv[1]) == "delete";
    QTemporaryDir settings;
    QTemporaryDir downloads;
    useTemporarySettings(settings.path());
    writeSetting(QStringLiteral("folder"), downloads.path());
    TestBundle bundle;
    FakeDesktopServices services;
    auto model = std::make_unique<DownloadModel>(bundle.bundle(), services);

    int status = 1;
    bool asked = false;
    QObject::connect(model.get(), &DownloadModel::logChanged, &app, [&] {
        usleep(100);
        if (asked || model->log().size() < 50)
            return;
        asked = true;
        std::printf("%s\n", qPrintable(model->log().first().section(QLatin1Char(' '), 1, 2)));
        std::fflush(stdout);
        if (deleteModel) {
            // From inside the model's own signal, as a window closing at the wrong time would.
            QTimer::singleShot(0, &app, [&] { model.reset(); });
            QTimer::singleShot(50, &app, [&] { status = 0, app.quit(); });
            return;
        }
        model->cancelForQuit([&](bool stopped) {
            status = stopped ? 0 : 2;
            app.quit();
        });
    });
    model->setUrlText(fakeLink(QStringLiteral("/chatter")));
    model->start();
    app.exec();
    return status;
}
