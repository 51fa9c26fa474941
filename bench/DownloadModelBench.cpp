// The model's main-thread cost per engine line, and the whole path from the engine's pipe to
// the model (line splitting, decoding, the hand-over on the main thread, receive) with a flood
// of lines.

#include "ModelTestSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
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
        model.receive(QStringLiteral("[download] earlier line %1").arg(i), token);
    const QString line = QStringLiteral(
        "[download] Destination: /home/user/Mes vidéos [test]/Été à Paris – test [abc].mp4");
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
    const QString line = QStringLiteral(
        R"(QX_PROGRESS:{"status": "downloading", "downloaded_bytes": 1048576, "total_bytes": )"
        R"(4781706, "tmpfilename": "/home/user/clip.mp4.part", "eta": 3, "speed": 1234567.8, )"
        R"("_percent_str": " 21.9%", "_default_template": " 21.9% of 4.56MiB at 1.18MiB/s"})");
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
