// The model's main-thread cost per engine line, and the whole path from the engine's pipe to
// the model (line splitting, decoding, the hand-over on the main thread, receive) with a flood
// of lines; and the owner's timer while an engine floods it.

#include "ModelTestSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

using namespace orvanto;
using namespace orvanto::test;

namespace {

void receivePlainLine(benchmark::State& state)
{
    TestBundle bundle;
    FakeDesktopServices services;
    DownloadModel model(bundle.bundle(), services);
    const QUuid token = model.generation();
    for (int i = 0; i < DownloadModel::maxLogLines; ++i)
        receiveText(model, QStringLiteral("[download] earlier line %1").arg(i), token);
    const std::string line =
        "[download] Destination: /home/user/Mes vidéos [test]/Été à Paris – test [abc].mp4";
    for (auto _ : state)
        model.receive(line, token);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(receivePlainLine);

void receiveProgressLine(benchmark::State& state)
{
    TestBundle bundle;
    FakeDesktopServices services;
    DownloadModel model(bundle.bundle(), services);
    const QUuid token = model.generation();
    const std::string line =
        R"(QX_PROGRESS:{"status": "downloading", "downloaded_bytes": 1048576, "total_bytes": )"
        R"(4781706, "tmpfilename": "/home/user/clip.mp4.part", "eta": 3, "speed": 1234567.8, )"
        R"("_percent_str": " 21.9%", "_default_template": " 21.9% of 4.56MiB at 1.18MiB/s"})";
    for (auto _ : state)
        model.receive(line, token);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(receiveProgressLine);

void pipeToModel(benchmark::State& state)
{
    const int lines = int(state.range(0));
    for (auto _ : state) {
        EngineRun run;
        QElapsedTimer clock;
        clock.start();
        run.startLink(QStringLiteral("/flood?lines=%1").arg(lines));
        if (!run.waitUntilIdle(600'000) || run.model->hasError())
            state.SkipWithError("the flood did not finish cleanly");
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(pipeToModel)->Arg(200'000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The owner's 10 ms timer while the engine floods it with 256 MiB: its worst lateness that the
// owner itself caused (the time the machine kept it waiting for a processor taken away). Aim:
// under 50 ms, on a quiet machine.
void timerLatenessUnderFlood(benchmark::State& state)
{
    const QString link = QStringLiteral("/volume?mib=256&width=%1").arg(state.range(0));
    for (auto _ : state) {
        QProcess owner;
        owner.start(QStringLiteral(ORVANTO_MODEL_OWNER), {QStringLiteral("measure"), link});
        if (!owner.waitForFinished(600'000) || owner.exitCode() != 0) {
            state.SkipWithError("the owner did not finish cleanly");
            break;
        }
        for (const QByteArray& line : owner.readAllStandardOutput().split('\n')) {
            if (line.startsWith("late "))
                state.counters["late_ms"] = line.mid(5).toDouble();
            if (line.startsWith("late-wall "))
                state.counters["late_wall_ms"] = line.mid(10).toDouble();
        }
    }
}
BENCHMARK(timerLatenessUnderFlood)->Arg(80)->Arg(300'000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir settings;
    useTemporarySettings(settings.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
