// What Orvanto adds to a download: the real engine (ORVANTO_TEST_YTDLP) fetches a 40 MB file
// from a loopback server, through the model and launcher, and bare with the same argument list
// and environment, output to /dev/null. The two alternate, RUNS times each (default 5), and the
// program prints each run, the wall-time ratio and Orvanto's own CPU time as a share of the
// engine's.
//   engine_overhead_bench [RUNS]
// With "window", what users get: a 16 MB file served at 256 KiB/s (64 s, the engine reporting
// all the while), once through the real window shown with its details panel open, once through
// a model alone, alternating; for each, the whole process's CPU as a share of the engine's and
// its wake-ups (voluntary context switches) per second. Run it under an X server (xvfb-run) for
// real painting.
//   engine_overhead_bench RUNS window

#include "AppTestSupport.h"
#include "DownloadRequest.h"
#include "EngineEnvironment.h"
#include "QuitController.h"
#include "Url.h"
#include "widgets/Appearance.h"
#include "window/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <numeric>

extern char** environ;

using namespace orvanto;
using namespace orvanto::test;

namespace {

constexpr qsizetype fileSize = 40 * 1000 * 1000;

constexpr qsizetype throttledSize = 16 * 1024 * 1024;

struct Times
{
    double wall = 0;     // s
    double own = 0;      // s of CPU in this process
    double engine = 0;   // s of CPU in the launcher, the engine and their children
    double switches = 0; // this process's voluntary context switches (wake-ups), all threads
};

double seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

double cpuOf(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ownSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // A thread that waited and was woken; preemptions by the engine or the server are not.
    return double(usage.ru_nvcsw);
}

// Measures `download`, which returns false when it failed.
template <typename Download> std::optional<Times> measured(Download download)
{
    const double ownBefore = cpuOf(RUSAGE_SELF);
    const double childrenBefore = cpuOf(RUSAGE_CHILDREN);
    const double switchesBefore = ownSwitches();
    QElapsedTimer clock;
    clock.start();
    if (!download())
        return std::nullopt;
    return Times{double(clock.nsecsElapsed()) / 1e9, cpuOf(RUSAGE_SELF) - ownBefore,
                 cpuOf(RUSAGE_CHILDREN) - childrenBefore, ownSwitches() - switchesBefore};
}

bool throughModel(DownloadModel& model, const QString& link)
{
    QEventLoop loop;
    QObject::connect(&model, &DownloadModel::isRunningChanged, &loop, [&] {
        if (!model.isRunning())
            loop.quit();
    });
    model.setUrlText(link);
    model.start();
    if (model.isRunning())
        loop.exec();
    return model.status() == QStringLiteral("C’est téléchargé !");
}

bool bare(const EngineBundle& bundle, const QString& link, const QString& folder)
{
    const auto toPath = [](const QString& path) { return QFile::encodeName(path).toStdString(); };
    const auto request = DownloadRequest::create(link.toStdString(), Url::fileUrl(toPath(folder)),
                                                 DownloadFormat::videoBest, false);
    if (!request)
        return false;
    QStringList arguments;
    for (const std::string& argument :
         request->arguments(Url::fileUrl(toPath(bundle.enginesFolder()))))
        arguments.append(QString::fromStdString(argument));
    std::vector<std::string> inherited;
    for (char** entry = environ; *entry; ++entry)
        inherited.emplace_back(*entry);
    QProcessEnvironment environment;
    for (const std::string& entry : engineEnvironment(inherited, toPath(bundle.enginesFolder()))) {
        const auto equals = entry.find('=');
        environment.insert(QString::fromStdString(entry.substr(0, equals)),
                           QString::fromStdString(entry.substr(equals + 1)));
    }
    QProcess engine;
    engine.setProcessEnvironment(environment);
    engine.setStandardOutputFile(QProcess::nullDevice());
    engine.setStandardErrorFile(QProcess::nullDevice());
    engine.start(bundle.ytDlp(), arguments);
    return engine.waitForFinished(300'000) && engine.exitStatus() == QProcess::NormalExit &&
           engine.exitCode() == 0;
}

double mean(const std::vector<double>& values)
{
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

QByteArray noise(qsizetype size)
{
    QByteArray content(size, '\0');
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char((i * 2654435761u) >> 13);
    return content;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The real window, shown, its details panel open, over a model of its own.
struct ShownWindow
{
    explicit ShownWindow(const EngineBundle& bundle) : model(bundle, services)
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::fprintf(stderr, "the window was not shown\n");
        if (auto* header = window.findChild<QAbstractButton*>(QStringLiteral("detailsHeader")))
            header->click();
    }

    FakeDesktopServices services;
    DownloadModel model;
    QuitController quit{[] { return QuitController::Answer::keepDownloading; }, [] {}};
    TestUpdater updates{model};
    MainWindow window{model, services, updates.updater, quit};
};

// The window against the model alone, on the throttled download.
int windowRuns(int runs, const EngineBundle& bundle, const QString& link,
               const std::function<void()>& clearDownloads)
{
    Appearance::apply(*qApp);
    ShownWindow shown(bundle);
    FakeDesktopServices services;
    DownloadModel alone(bundle, services);
    std::vector<double> windowShare, aloneShare, windowWakeups, aloneWakeups;
    std::printf("run  window: CPU / engine CPU, wake-ups/s   model alone: CPU / engine CPU, "
                "wake-ups/s\n");
    for (int run = 1; run <= runs; ++run) {
        clearDownloads();
        const auto viaWindow = measured([&] { return throughModel(shown.model, link); });
        clearDownloads();
        const auto viaModel = measured([&] { return throughModel(alone, link); });
        if (!viaWindow || !viaModel) {
            std::fprintf(stderr, "run %d: a download failed\n", run);
            return 1;
        }
        windowShare.push_back(viaWindow->own / viaWindow->engine);
        aloneShare.push_back(viaModel->own / viaModel->engine);
        windowWakeups.push_back(viaWindow->switches / viaWindow->wall);
        aloneWakeups.push_back(viaModel->switches / viaModel->wall);
        std::printf("%3d  %6.2f %% (%.3f s / %.3f s), %5.1f     %6.2f %% (%.3f s / %.3f s), "
                    "%5.1f\n",
                    run, 100 * windowShare.back(), viaWindow->own, viaWindow->engine,
                    windowWakeups.back(), 100 * aloneShare.back(), viaModel->own, viaModel->engine,
                    aloneWakeups.back());
    }
    std::printf("window shown, details open: %.2f %% of the engine's CPU, %.1f wake-ups/s\n",
                100 * mean(windowShare), mean(windowWakeups));
    std::printf("model alone:                %.2f %% of the engine's CPU, %.1f wake-ups/s\n",
                100 * mean(aloneShare), mean(aloneWakeups));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool window = argc > 2 && std::strcmp(argv[2], "window") == 0;
    if (!window && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const RealEngines engines = RealEngines::fromEnvironment();
    if (const QString missing = engines.missing(); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
        return 1;
    }
    QTemporaryDir settings;
    QTemporaryDir media;
    QTemporaryDir downloads;
    useTemporarySettings(settings.path());
    writeSetting(QStringLiteral("folder"), downloads.path());
    if (!writeFile(media.filePath(QStringLiteral("big.mp4")), noise(fileSize)) ||
        !writeFile(media.filePath(QStringLiteral("mid.mp4")), noise(throttledSize)))
        return 1;
    MediaServer server(media.path());
    if (server.base().isEmpty())
        return 1;
    const QString link = server.base() + QStringLiteral("/big.mp4");

    TestBundle bundle;
    engines.linkInto(bundle);
    const auto clearDownloads = [&] {
        QDir(downloads.path()).removeRecursively();
        QDir().mkpath(downloads.path());
    };
    if (window)
        return windowRuns(runs, bundle.bundle(), server.base() + QStringLiteral("/slow/mid.mp4"),
                          clearDownloads);
    FakeDesktopServices services;
    DownloadModel model(bundle.bundle(), services);

    // One of each first, so both find the engine's files in the page cache.
    for (const bool viaModel : {true, false}) {
        clearDownloads();
        if (viaModel ? !throughModel(model, link)
                     : !bare(bundle.bundle(), link, downloads.path())) {
            std::fprintf(stderr, "the warm-up download failed\n");
            return 1;
        }
    }
    std::vector<double> modelWall, bareWall, ownShare;
    std::printf("run  model s  bare s  own CPU / engine CPU\n");
    for (int run = 1; run <= runs; ++run) {
        clearDownloads();
        const auto viaModel = measured([&] { return throughModel(model, link); });
        clearDownloads();
        const auto viaBare =
            measured([&] { return bare(bundle.bundle(), link, downloads.path()); });
        if (!viaModel || !viaBare) {
            std::fprintf(stderr, "run %d: a download failed\n%s\n", run,
                         qPrintable(model.log().join(QLatin1Char('\n'))));
            return 1;
        }
        modelWall.push_back(viaModel->wall);
        bareWall.push_back(viaBare->wall);
        ownShare.push_back(viaModel->own / viaModel->engine);
        std::printf("%3d  %7.3f  %6.3f  %6.2f %% (%.3f s / %.3f s)\n", run, viaModel->wall,
                    viaBare->wall, 100 * ownShare.back(), viaModel->own, viaModel->engine);
    }
    std::printf("wall-time ratio, model / bare: %.3f (means %.3f s / %.3f s)\n",
                mean(modelWall) / mean(bareWall), mean(modelWall), mean(bareWall));
    std::printf("Orvanto's CPU time per download: %.2f %% of the engine's\n", 100 * mean(ownShare));
    return 0;
}
