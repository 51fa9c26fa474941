// Time from process start to the first frame that reaches the display server, and the idle
// memory (private and shared resident KiB), for Orvanto and for the anchor, a bare QApplication
// with a label, a line edit and a button built in the same tree; then Orvanto's memory two
// seconds into a download of the fake engine. Each probe is a fresh process; the two alternate,
// ROUNDS times each (default 15), and the program prints the median and the spread (lowest to
// highest) of each, and Orvanto's medians over the anchor's. Run it under an X server
// (xvfb-run); without DISPLAY it falls back on the offscreen platform, which has no server.
// The bench holds a connection to that server throughout, as a desktop's own clients do: an
// X server that loses its last client resets itself, and a probe started meanwhile would wait
// some 10 ms for that reset inside its QApplication constructor, a wait that has nothing to
// do with either program and makes their ratio look closer to 1 than it is.
//   startup_bench [ROUNDS]

#include "ModelTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Run
{
    double frameMs = 0;
    double privateKiB = 0;
    double sharedKiB = 0;
};

struct Probe
{
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
};

std::optional<Run> runOnce(const Probe& probe)
{
    QProcess process;
    process.setProcessEnvironment(probe.environment);
    QElapsedTimer clock;
    clock.start();
    process.start(probe.program, probe.arguments);
    if (!process.waitForReadyRead(30'000) || !process.readLine().startsWith("frame"))
        return std::nullopt;
    Run run{double(clock.nsecsElapsed()) / 1e6};
    if (!process.waitForFinished(30'000) || process.exitCode() != 0)
        return std::nullopt;
    for (const QByteArray& line : process.readAll().split('\n')) {
        if (line.startsWith("memory ")) {
            const QList<QByteArray> fields = line.split(' ');
            run.privateKiB = fields.value(1).toDouble();
            run.sharedKiB = fields.value(2).toDouble();
        }
    }
    return run;
}

struct Summary
{
    double median;
    double lowest;
    double highest;
};

Summary summarise(std::vector<double> values)
{
    std::ranges::sort(values);
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

void print(const char* what, const std::vector<double>& values, const char* unit)
{
    const Summary s = summarise(values);
    std::printf("  %-22s median %8.1f %s   spread %8.1f .. %8.1f\n", what, s.median, unit, s.lowest,
                s.highest);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    // A socket of its own, never handing over to a running Orvanto, in memory as a session's
    // runtime folder is: on a disk, the instance lock's sync to it would be timed too.
    const bool inMemory = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    QTemporaryDir runtime(inMemory ? QStringLiteral("/dev/shm/startup_bench-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/startup_bench-XXXXXX"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    xcb_connection_t* server = nullptr;
    if (!environment.contains(QStringLiteral("DISPLAY"))) {
        std::printf("no DISPLAY: offscreen platform, no server to reach\n");
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        server = xcb_connect(nullptr, nullptr);
    }
    const auto disconnect = qScopeGuard([server] {
        if (server)
            xcb_disconnect(server);
    });
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

    // The downloading probe, copied into a bundle of the fake engine's, with settings of its own.
    orvanto::test::TestBundle bundle;
    QTemporaryDir config;
    QTemporaryDir downloads;
    const QString copied = bundle.root() + QStringLiteral("/bin/startup_probe");
    QDir().mkpath(bundle.root() + QStringLiteral("/bin"));
    QFile::copy(QStringLiteral(ORVANTO_PROBE), copied);
    QProcessEnvironment downloading =
        orvanto::test::childSettingsEnvironment(config.path(), downloads.path());
    for (const QString& key : {QStringLiteral("DISPLAY"), QStringLiteral("QT_QPA_PLATFORM"),
                               QStringLiteral("XDG_RUNTIME_DIR")}) {
        if (environment.contains(key))
            downloading.insert(key, environment.value(key));
    }

    const std::vector<std::pair<const char*, Probe>> probes{
        {"orvanto", {QStringLiteral(ORVANTO_PROBE), {}, environment}},
        {"anchor", {QStringLiteral(ORVANTO_BASELINE_PROBE), {}, environment}},
        {"orvanto downloading",
         {copied, {orvanto::test::fakeLink(QStringLiteral("/steady"))}, downloading}},
    };
    std::vector<std::vector<Run>> runs(probes.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < probes.size(); ++i) {
            const auto run = runOnce(probes[i].second);
            if (!run) {
                std::fprintf(stderr, "the %s probe failed\n", probes[i].first);
                return 1;
            }
            runs[i].push_back(*run);
        }
    }
    std::vector<Summary> frames, rss;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        std::vector<double> frame, privateKiB, sharedKiB, total;
        for (const Run& run : runs[i]) {
            frame.push_back(run.frameMs);
            privateKiB.push_back(run.privateKiB);
            sharedKiB.push_back(run.sharedKiB);
            total.push_back(run.privateKiB + run.sharedKiB);
        }
        std::printf("%s (%d rounds)\n", probes[i].first, rounds);
        print("first frame", frame, "ms ");
        print("private memory", privateKiB, "KiB");
        print("shared memory", sharedKiB, "KiB");
        print("private + shared", total, "KiB");
        frames.push_back(summarise(frame));
        rss.push_back(summarise(total));
    }
    std::printf("orvanto / anchor: first frame %.2fx, private + shared memory %.2fx\n",
                frames[0].median / frames[1].median, rss[0].median / rss[1].median);
    return 0;
}
