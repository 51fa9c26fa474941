// Stands in for the application in tests: one model for the life of the process.
//   model-owner quit          quits during a flood while a slow observer works on each log
//                             line, and ends as soon as cancelForQuit says yes
//   model-owner delete        the same, but deletes the model, then ends the application
//   model-owner hold LINK     runs LINK and prints the engine's "ready" line; waits to be killed
//   model-owner measure LINK  runs LINK to its end, then prints "late MS" (the worst lateness
//                             of a 10 ms timer that the process itself caused), "late-wall MS"
//                             (the same, with the time the machine kept it waiting for a
//                             processor), "rss-start KIB", "rss-peak KIB" and the status
//   model-owner cut-off SETTINGS FOLDER LINK [quit]
//                             runs LINK with the real engines (ORVANTO_TEST_YTDLP), the
//                             settings in SETTINGS and the download in FOLDER; prints "group N"
//                             once a tenth is done, then waits to be killed, or with "quit"
//                             quits as "Annuler et quitter" does and prints "quit stopped"
// quit and delete print "group N" for the engine's process group. Exit status 0 when all went
// as planned.

#include "ModelTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

using namespace orvanto;
using namespace orvanto::test;

namespace {

void print(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

long residentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// How long the main thread has waited for a processor while it was ready to run, in ms.
double runQueueWaitMs()
{
    QFile schedstat(QStringLiteral("/proc/self/schedstat"));
    if (!schedstat.open(QIODevice::ReadOnly))
        return 0;
    return schedstat.readAll().split(' ').value(1).toDouble() / 1e6;
}

long peakResidentKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Quits or deletes the model once the flood is on, from inside a slow observer.
int endDuringFlood(QCoreApplication& app, std::unique_ptr<DownloadModel>& model, bool deleteModel)
{
    int status = 1;
    bool asked = false;
    QObject::connect(model.get(), &DownloadModel::logChanged, &app, [&] {
        usleep(100);
        if (asked || model->log().size() < 50)
            return;
        asked = true;
        print(model->log().first().section(QLatin1Char(' '), 1, 2));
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

int hold(QCoreApplication& app, DownloadModel& model, const QString& link)
{
    bool told = false;
    QObject::connect(&model, &DownloadModel::logChanged, &app, [&] {
        if (!told && model.log().last().startsWith(QStringLiteral("ready "))) {
            told = true;
            print(model.log().last());
        }
    });
    model.setUrlText(fakeLink(link));
    model.start();
    return app.exec();
}

int measure(QCoreApplication& app, DownloadModel& model, const QString& link)
{
    const long startKib = residentKib();
    QElapsedTimer clock;
    double waited = runQueueWaitMs();
    double worstWall = 0;
    double worstOwn = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        const double lateness = double(clock.nsecsElapsed()) / 1e6 - tick.interval();
        clock.restart();
        const double waitedNow = runQueueWaitMs();
        worstWall = std::max(worstWall, lateness);
        worstOwn = std::max(worstOwn, lateness - (waitedNow - waited));
        waited = waitedNow;
    });
    QObject::connect(&model, &DownloadModel::isRunningChanged, &app, [&] {
        if (model.isRunning())
            return;
        print(QStringLiteral("late %1").arg(qRound(worstOwn)));
        print(QStringLiteral("late-wall %1").arg(qRound(worstWall)));
        print(QStringLiteral("rss-start %1").arg(startKib));
        print(QStringLiteral("rss-peak %1").arg(peakResidentKib()));
        print(model.status());
        app.quit();
    });
    model.setUrlText(fakeLink(link));
    model.start();
    clock.start();
    tick.start();
    return app.exec();
}

// The launcher, this process's only child: its pid is the engine's process group.
QString launcherGroup()
{
    QFile children(QStringLiteral("/proc/self/task/%1/children").arg(getpid()));
    if (!children.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(children.readAll()).section(QLatin1Char(' '), 0, 0);
}

int cutOff(QCoreApplication& app, const QStringList& arguments)
{
    useTemporarySettings(arguments.value(1));
    writeSetting(QStringLiteral("folder"), arguments.value(2));
    TestBundle bundle;
    RealEngines::fromEnvironment().linkInto(bundle);
    FakeDesktopServices services;
    DownloadModel model(bundle.bundle(), services);
    const bool quit = arguments.value(4) == QStringLiteral("quit");
    bool told = false;
    QObject::connect(&model, &DownloadModel::fractionChanged, &app, [&] {
        if (told || model.fraction().value_or(0) < 0.1)
            return;
        told = true;
        print(QStringLiteral("group ") + launcherGroup());
        if (quit) {
            model.cancelForQuit([&](bool stopped) {
                print(stopped ? QStringLiteral("quit stopped") : QStringLiteral("quit refused"));
                app.quit();
            });
        }
    });
    model.setUrlText(arguments.value(3));
    model.start();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QString mode = arguments.value(0);
    if (mode == QStringLiteral("cut-off"))
        return cutOff(app, arguments);
    QTemporaryDir settings;
    QTemporaryDir downloads;
    useTemporarySettings(settings.path());
    writeSetting(QStringLiteral("folder"), downloads.path());
    TestBundle bundle;
    FakeDesktopServices services;
    auto model = std::make_unique<DownloadModel>(bundle.bundle(), services);

    if (mode == QStringLiteral("quit") || mode == QStringLiteral("delete"))
        return endDuringFlood(app, model, mode == QStringLiteral("delete"));
    if (mode == QStringLiteral("hold"))
        return hold(app, *model, arguments.value(1));
    if (mode == QStringLiteral("measure"))
        return measure(app, *model, arguments.value(1));
    print(QStringLiteral("unknown mode ") + mode);
    return 2;
}
