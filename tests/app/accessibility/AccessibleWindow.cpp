// The real window over the fake engine, for the bus tests, which read it through the
// accessibility bus and drive it through standard input, one command a line:
//   start PATH   starts the fake engine on PATH, as "Télécharger" does
//   cancel       cancels the download, as "Annuler" does
//   about        opens the About dialog
//   preferences  opens the preferences
//   update       opens the engine update dialog (its release server does not answer)
//   closeIcons   prints "closeIcons K of N": of the N open dialogs' "Fermer" buttons, K are drawn
//                with an icon (this platform's theme gives dialog buttons icons)
// Once the window is shown it prints "folder PATH", the download folder. Its settings live in
// the folder given as its argument (kept from one run to the next), or else in a new one.

#include "AppTestSupport.h"
#include "QuitController.h"
#include "dialogs/AboutDialog.h"
#include "platform/Translations.h"
#include "widgets/AccessibleWidgets.h"
#include "widgets/Appearance.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>
#include <string>

using namespace orvanto;
using namespace orvanto::test;

namespace {

void printCloseIcons()
{
    int dialogs = 0;
    int withIcon = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        auto* buttons =
            dialog && dialog->isVisible() ? dialog->findChild<QDialogButtonBox*>() : nullptr;
        if (QPushButton* close = buttons ? buttons->button(QDialogButtonBox::Close) : nullptr) {
            ++dialogs;
            withIcon += !drawnWithoutIcon(*close);
        }
    }
    std::printf("closeIcons %d of %d\n", withIcon, dialogs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    qputenv("ORVANTO_ENGINE_RELEASES", "http://127.0.0.1:1");
    QTemporaryDir temporarySettings;
    useTemporarySettings(argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporarySettings.path());
    Appearance::apply(application);
    Translations::installFrench(application);
    AccessibleWidgets::install();

    EngineRun run;
    QuitController quit([] { return QuitController::Answer::cancelAndQuit; },
                        [] { QApplication::quit(); });
    quit.setModel(run.model.get());
    TestUpdater updates{*run.model};
    MainWindow window(*run.model, run.services, updates.updater, quit);
    window.show();
    // What a window manager does with a new window; this X server has none.
    window.activateWindow();
    AboutDialog about(run.bundle.bundle(), &window);

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line))
            return QApplication::quit();
        const QString command = QString::fromStdString(line);
        if (command.startsWith(QLatin1String("start ")))
            run.startLink(command.section(QLatin1Char(' '), 1));
        else if (command == QLatin1String("cancel"))
            run.model->cancel();
        else if (command == QLatin1String("about"))
            about.show();
        else if (command == QLatin1String("preferences"))
            window.openPreferences();
        else if (command == QLatin1String("update"))
            window.openEngineUpdate();
        else if (command == QLatin1String("closeIcons"))
            printCloseIcons();
    });
    std::printf("folder %s\n", qPrintable(run.model->folder().toLocalFile()));
    std::fflush(stdout);
    return application.exec();
}
