// Time from process start to the first shown window, and the idle resident memory, for
// Orvanto and for a bare QApplication with an empty QWidget built in the same tree.
// Each probe runs as a fresh process under the offscreen platform.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

namespace {

void startup(benchmark::State& state, const char* probe)
{
    QTemporaryDir runtime; // a socket of its own: never hand over to a running Orvanto
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    double rss = 0;
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        process.start(QString::fromLatin1(probe), {});
        if (!process.waitForReadyRead(30'000) || !process.readLine().startsWith("shown")) {
            state.SkipWithError("the probe showed no window");
            break;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        process.waitForFinished(30'000);
        rss = process.readAll().trimmed().mid(4).toDouble();
    }
    state.counters["rss_KiB"] = rss;
}
BENCHMARK_CAPTURE(startup, orvanto, ORVANTO_PROBE)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startup, baseline, ORVANTO_BASELINE_PROBE)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
