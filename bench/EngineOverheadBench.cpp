// What Orvanto adds to a download, with the real engine (ORVANTO_TEST_YTDLP) on a loopback
// server; every comparison alternates its two sides, RUNS times each (default 5).
//   engine_overhead_bench [RUNS]
// Start to final file: a 40 MB file through the model and launcher, and the engine bare with
// the same argument list and environment, first on a quiet machine, then with two CPU burners
// running. Prints each run's wall time, Orvanto's CPU as a share of the engine's, and the
// run-queue wait of the engine's processes (/proc/PID/schedstat), then the ratios.
//   engine_overhead_bench RUNS window
// The window against its floor: a 16 MB file served at 256 KiB/s (64 s, the engine reporting
// all the while), through Orvanto's real window shown with its details panel open, and through
// anchor_window, a minimal Qt window doing the same job; each in a process of its own. Prints
// each one's process CPU and wake-ups per second (all threads), and the ratio with its spread.
// Run it under an X server (xvfb-run) for real painting; add "burn" for two CPU burners.
//   engine_overhead_bench RUNS window [burn]
// The accelerated download: a 16 MB file from a server that caps each connection at 256 KiB/s,
// with the engine's own downloader and with "Téléchargement accéléré" (needs aria2c).
//   engine_overhead_bench RUNS aria2c

#include "AppTestSupport.h"
#include "DownloadRequest.h"
#include "EngineEnvironment.h"
#include "PreferencesStore.h"
#include "QuitController.h"
#include "SettingsStore.h"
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
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>

extern char** environ;

using namespace orvanto;
using namespace orvanto::test;

namespace {

constexpr qsizetype fileSize = 40 * 1000 * 1000;

constexpr qsizetype throttledSize = 16 * 1024 * 1024;

// How long each window of the comparison has to show itself before its download.
constexpr int settleMs = 1000;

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
    // Waited for in the event loop, so that the run-queue watch keeps sampling.
    QEventLoop loop;
    QObject::connect(&engine, &QProcess::finished, &loop, &QEventLoop::quit);
    engine.start(bundle.ytDlp(), arguments);
    if (engine.waitForStarted())
        loop.exec();
    return engine.exitStatus() == QProcess::NormalExit && engine.exitCode() == 0;
}

// The time the processes working in `folder` (the engine, the launcher, ffmpeg: those whose
// command line names it) spent waiting for a CPU, from /proc/PID/schedstat, sampled while they
// live.
class RunQueueWatch
{
public:
    explicit RunQueueWatch(QString folder) : m_folder(QFile::encodeName(std::move(folder)))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
        m_timer.start(100);
    }

    double seconds()
    {
        sample();
        double waited = 0;
        for (const auto& [pid, nanoseconds] : m_waits)
            waited += double(nanoseconds) / 1e9;
        return waited;
    }

private:
    void sample()
    {
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
            if (!pid.front().isDigit() || !cmdline.open(QIODevice::ReadOnly) ||
                !cmdline.readAll().contains(m_folder))
                continue;
            QFile schedstat(QStringLiteral("/proc/") + pid + QStringLiteral("/schedstat"));
            if (!schedstat.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> fields = schedstat.readAll().split(' ');
            if (fields.size() >= 2)
                m_waits[pid.toInt()] = std::max(m_waits[pid.toInt()], fields[1].toLongLong());
        }
    }

    QByteArray m_folder;
    QTimer m_timer;
    std::map<int, qint64> m_waits;
};

// CPU burners that run while it lives.
class Burners
{
public:
    explicit Burners(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto& burner = m_burners.emplace_back(std::make_unique<QProcess>());
            burner->start(QStringLiteral("sh"),
                          {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        }
    }
    ~Burners()
    {
        for (auto& burner : m_burners) {
            burner->kill();
            burner->waitForFinished();
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_burners;
};

double mean(const std::vector<double>& values)
{
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

// "median (min–max)".
QByteArray spread(std::vector<double> values)
{
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    const double median =
        values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return QStringLiteral("%1 (%2–%3)")
        .arg(median, 0, 'f', 2)
        .arg(values.front(), 0, 'f', 2)
        .arg(values.back(), 0, 'f', 2)
        .toUtf8();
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

double loadAverage()
{
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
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

// As a child of the window comparison: Orvanto's window downloads `link` into `folder` and
// says what it cost, in anchor_window's words.
int shownWindowRun(const EngineBundle& bundle, const QString& link, const QString& folder)
{
    QTemporaryDir settings;
    useTemporarySettings(settings.path());
    writeSetting(QStringLiteral("folder"), folder);
    Appearance::apply(*qApp);
    ShownWindow shown(bundle);
    // Painted and settled before the download, as the anchor is.
    QTest::qWait(settleMs);
    const auto times = measured([&] { return throughModel(shown.model, link); });
    // Written out while the settings folder is still there.
    SettingsStore::flush();
    if (!times)
        return 1;
    std::printf("cpu %.4f wakeups %.0f wall %.3f engine %.4f\n", times->own, times->switches,
                times->wall, times->engine);
    return 0;
}

std::optional<Times> childRun(const QString& program, const QStringList& arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    if (!child.waitForFinished(600'000) || child.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
    if (words.size() != 8)
        return std::nullopt;
    return Times{words[5].toDouble(), words[1].toDouble(), words[7].toDouble(),
                 words[3].toDouble()};
}

// Orvanto's window against the anchor, each in a process of its own, alternating.
int windowRuns(int runs, const EngineBundle& bundle, const QString& link, const QString& downloads,
               const std::function<void()>& clearDownloads)
{
    const QStringList common{bundle.launcher(), bundle.enginesFolder(), link, downloads};
    std::vector<double> ratios, orvantoWakeups, anchorWakeups;
    std::printf("run  Orvanto: CPU s, wake-ups/s   anchor: CPU s, wake-ups/s   ratio   load\n");
    for (int run = 1; run <= runs; ++run) {
        clearDownloads();
        const auto orvanto =
            childRun(QCoreApplication::applicationFilePath(),
                     QStringList{QStringLiteral("1"), QStringLiteral("shown")} + common);
        clearDownloads();
        const auto anchor = childRun(QStringLiteral(ORVANTO_ANCHOR_WINDOW), common);
        if (!orvanto || !anchor) {
            std::fprintf(stderr, "run %d: a download failed\n", run);
            return 1;
        }
        ratios.push_back(orvanto->own / anchor->own);
        orvantoWakeups.push_back(orvanto->switches / orvanto->wall);
        anchorWakeups.push_back(anchor->switches / anchor->wall);
        std::printf("%3d  %.3f s, %5.1f              %.3f s, %5.1f             %.2f    %.1f\n", run,
                    orvanto->own, orvantoWakeups.back(), anchor->own, anchorWakeups.back(),
                    ratios.back(), loadAverage());
    }
    std::printf("Orvanto / anchor, process CPU: %s (median, min–max)\n",
                spread(ratios).constData());
    std::printf("wake-ups/s: Orvanto %s, anchor %s\n", spread(orvantoWakeups).constData(),
                spread(anchorWakeups).constData());
    return 0;
}

// Start to final file, through the model and bare, alternating.
int startRuns(int runs, DownloadModel& model, const EngineBundle& bundle, const QString& link,
              const QString& downloads, const std::function<void()>& clearDownloads)
{
    std::vector<double> ratios, ownShare, modelWait, bareWait;
    std::printf("run  model s  bare s  ratio  own CPU / engine CPU   run-queue wait: model, bare"
                "   load\n");
    for (int run = 1; run <= runs; ++run) {
        clearDownloads();
        RunQueueWatch modelWatch(downloads);
        const auto viaModel = measured([&] { return throughModel(model, link); });
        modelWait.push_back(modelWatch.seconds());
        clearDownloads();
        RunQueueWatch bareWatch(downloads);
        const auto viaBare = measured([&] { return bare(bundle, link, downloads); });
        bareWait.push_back(bareWatch.seconds());
        if (!viaModel || !viaBare) {
            std::fprintf(stderr, "run %d: a download failed\n%s\n", run,
                         qPrintable(model.log().join(QLatin1Char('\n'))));
            return 1;
        }
        ratios.push_back(viaModel->wall / viaBare->wall);
        ownShare.push_back(viaModel->own / viaModel->engine);
        std::printf("%3d  %7.3f  %6.3f  %5.3f  %6.2f %% (%.3f s / %.3f s)   %.3f s, %.3f s   "
                    "%.1f\n",
                    run, viaModel->wall, viaBare->wall, ratios.back(), 100 * ownShare.back(),
                    viaModel->own, viaModel->engine, modelWait.back(), bareWait.back(),
                    loadAverage());
    }
    std::printf("wall-time ratio, model / bare: %s (median, min–max)\n",
                spread(ratios).constData());
    std::printf("run-queue wait: model %s s, bare %s s\n", spread(modelWait).constData(),
                spread(bareWait).constData());
    std::printf("Orvanto's CPU time per download: %.2f %% of the engine's\n", 100 * mean(ownShare));
    return 0;
}

// The engine's own downloader against aria2c, on a server that caps each connection.
int aria2cRuns(int runs, DownloadModel& model, const QString& link,
               const std::function<void()>& clearDownloads)
{
    if (PreferencesStore::aria2c().isEmpty()) {
        std::fprintf(stderr, "aria2c is not installed\n");
        return 1;
    }
    std::vector<double> ratios, modelAlone;
    std::printf("run  engine s  aria2c s  ratio  model alone, ms of CPU per s\n");
    for (int run = 1; run <= runs; ++run) {
        DownloadPreferences preferences;
        clearDownloads();
        PreferencesStore::save(preferences);
        const auto plain = measured([&] { return throughModel(model, link); });
        clearDownloads();
        preferences.acceleratedDownload = true;
        PreferencesStore::save(preferences);
        const auto accelerated = measured([&] { return throughModel(model, link); });
        if (!plain || !accelerated) {
            std::fprintf(stderr, "run %d: a download failed\n", run);
            return 1;
        }
        ratios.push_back(accelerated->wall / plain->wall);
        modelAlone.push_back(1000 * plain->own / plain->wall);
        std::printf("%3d  %8.2f  %8.2f  %5.3f  %.2f\n", run, plain->wall, accelerated->wall,
                    ratios.back(), modelAlone.back());
    }
    std::printf("aria2c / engine, wall time: %s (median, min–max)\n", spread(ratios).constData());
    std::printf("the model alone, with the engine's downloader: %s ms of CPU per s\n",
                spread(modelAlone).constData());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (mode.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (mode == u"shown" && argc == 7) {
        const QStringList args = application.arguments();
        return shownWindowRun(EngineBundle(args[3], args[4]), args[5], args[6]);
    }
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
    TestBundle bundle;
    engines.linkInto(bundle);
    const auto clearDownloads = [&] {
        QDir(downloads.path()).removeRecursively();
        QDir().mkpath(downloads.path());
    };
    const QString throttled = server.base() + QStringLiteral("/slow/mid.mp4");
    if (mode == u"window") {
        const Burners burners(argc > 3 && std::strcmp(argv[3], "burn") == 0 ? 2 : 0);
        return windowRuns(runs, bundle.bundle(), throttled, downloads.path(), clearDownloads);
    }
    FakeDesktopServices services;
    DownloadModel model(bundle.bundle(), services);
    if (mode == u"aria2c")
        return aria2cRuns(runs, model, throttled, clearDownloads);

    const QString link = server.base() + QStringLiteral("/big.mp4");
    // One of each first, so both find the engine's files in the page cache.
    for (const bool viaModel : {true, false}) {
        clearDownloads();
        if (viaModel ? !throughModel(model, link)
                     : !bare(bundle.bundle(), link, downloads.path())) {
            std::fprintf(stderr, "the warm-up download failed\n");
            return 1;
        }
    }
    std::printf("On a quiet machine:\n");
    if (const int failed =
            startRuns(runs, model, bundle.bundle(), link, downloads.path(), clearDownloads))
        return failed;
    std::printf("\nWith two CPU burners:\n");
    const Burners burners(2);
    return startRuns(runs, model, bundle.bundle(), link, downloads.path(), clearDownloads);
}
