// Time from process start to the first shown window, and the idle resident memory, for
// Orvanto and for a bare QApplication with an empty QWidget built in the same tree; then both
// again for Orvanto with a download of the fake engine running (its resident memory is taken
// two seconds into the download). Each probe runs as a fresh process under the offscreen
// platform.

#include "ModelTestSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

void measure(benchmark::State& state, const QString& probe, const QStringList& arguments,
             QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
{
    QTemporaryDir runtime; // a socket of its own: never hand over to a running Orvanto
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    double rss = 0;
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        process.start(probe, arguments);
        if (!process.waitForReadyRead(30'000) || !process.readLine().startsWith("shown")) {
            state.SkipWithError("the probe showed no window");
            break;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!process.waitForFinished(30'000) || process.exitCode() != 0) {
            state.SkipWithError("the probe failed");
            break;
        }
        rss = process.readAll().trimmed().mid(4).toDouble();
    }
    state.counters["rss_KiB"] = rss;
}

void startup(benchmark::State& state, const char* probe)
{
    measure(state, QString::fromLatin1(probe), {});
}

// The probe copied into a bundle of the fake engine's, where it finds its engines, with
// settings of its own that point at a temporary download folder.
void downloading(benchmark::State& state)
{
    orvanto::test::TestBundle bundle;
    QTemporaryDir config;
    QTemporaryDir downloads;
    const QString probe = bundle.root() + QStringLiteral("/bin/startup_probe");
    QDir().mkpath(bundle.root() + QStringLiteral("/bin"));
    QFile::copy(QStringLiteral(ORVANTO_PROBE), probe);
    measure(state, probe, {orvanto::test::fakeLink(QStringLiteral("/steady"))},
            orvanto::test::childSettingsEnvironment(config.path(), downloads.path()));
}
BENCHMARK_CAPTURE(startup, orvanto, ORVANTO_PROBE)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startup, baseline, ORVANTO_BASELINE_PROBE)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(downloading)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
