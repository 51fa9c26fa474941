// The window's main-thread CPU per engine log line, with a full log (80 lines of the given
// length: 1,800 characters, the longest kept, or 150, a usual engine line): the model's
// receive, the panel's update and its repaints, coalesced to at most 10 a second; under an X
// server (xvfb-run) when there is one, painting for real, else offscreen. Cases (the first
// argument):
//   0  panel open, lines in a tight loop (the receive alone; the panel follows later)
//   1  panel open, a line every 10 ms with the event loop running, as a chatty engine prints
//   2  panel closed, the same pace
//   3  panel open, bursts of 64 lines, as the reader hands them over, each shown

#include "AppTestSupport.h"
#include "QuitController.h"
#include "widgets/Appearance.h"
#include "window/DetailsPanel.h"
#include "window/MainWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

using namespace orvanto;
using namespace orvanto::test;

namespace {

QString logLine(int number, int length)
{
    const QString head = QStringLiteral("[download] ligne %1 ").arg(number);
    QString line = head;
    while (line.size() < length)
        line += QStringLiteral("mot%1 ").arg(line.size() % 97);
    return line.left(length);
}

// The event loop for `ms`, as the application runs it: asleep until something happens
// (QTest::qWait polls every 10 ms, which would count as the window's cost).
void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The window over a model of its own, shown.
struct ShownWindow
{
    explicit ShownWindow(benchmark::State& state)
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            state.SkipWithError("the window was not shown");
    }

    TestBundle bundle;
    FakeDesktopServices services;
    DownloadModel model{bundle.bundle(), services};
    QuitController quit{[] { return QuitController::Answer::keepDownloading; }, [] {}};
    TestUpdater updates{model};
    MainWindow window{model, services, updates.updater, quit};
};

void newLogLine(benchmark::State& state)
{
    ShownWindow shown(state);
    DownloadModel& model = shown.model;
    const int mode = int(state.range(0));
    const int length = int(state.range(1));
    const QUuid token = model.generation();
    for (int i = 0; i < DownloadModel::maxLogLines; ++i)
        receiveText(model, logLine(i, length), token);
    shown.window.findChild<DetailsPanel*>()->setOpen(mode != 2);
    QApplication::processEvents();

    const int linesPerPaint = mode == 3 ? 64 : 1;
    int number = DownloadModel::maxLogLines;
    PaintCounter paints;
    for (QWidget* widget : shown.window.findChildren<QWidget*>())
        paints.watch(widget);
    for (auto _ : state) {
        for (int i = 0; i < linesPerPaint; ++i)
            receiveText(model, logLine(number++, length), token);
        // The CPU time counts what the event loop does meanwhile: layout, painting.
        if (mode == 1 || mode == 2)
            runEventLoop(10);
        else if (mode == 3)
            runEventLoop(DetailsPanel::refreshMs);
    }
    state.SetItemsProcessed(state.iterations() * linesPerPaint);
    state.counters["us_per_line"] =
        benchmark::Counter(double(state.iterations() * linesPerPaint) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["paints_per_line"] =
        double(paints.count) / double(state.iterations() * linesPerPaint);
}
BENCHMARK(newLogLine)
    ->ArgsProduct({{0, 1, 2, 3}, {DownloadModel::maxLogLineLength, 150}})
    ->Unit(benchmark::kMicrosecond);

// The main-thread CPU per progress report while a download runs, a report every 10 ms (an
// engine downloading fast) or every 250 ms (each report painted on its own) with the event
// loop running: the model's receive, the status block's texts and bar, their layout and
// repaints. Counts the widgets painted per report.
void progressReport(benchmark::State& state)
{
    ShownWindow shown(state);
    DownloadModel& model = shown.model;
    // A run of the fake engine that waits, so that the window is as it is while downloading.
    model.setUrlText(fakeLink(QStringLiteral("/wait")));
    model.start();
    if (!QTest::qWaitFor(
            [&] { return model.log().join(QLatin1Char('\n')).contains(u"ready group"); }))
        return state.SkipWithError("the engine did not start");
    const QUuid token = model.generation();
    receiveText(model, QStringLiteral("QX_TITLE:\"Un titre\""), token);
    QTest::qWait(50);
    PaintCounter paints;
    for (QWidget* widget : shown.window.findChildren<QWidget*>())
        paints.watch(widget);
    qint64 done = 0;
    for (auto _ : state) {
        done = (done + 997) % 1'000'000;
        receiveText(model,
                    QStringLiteral("QX_PROGRESS:{\"downloaded_bytes\": %1, \"total_bytes\": "
                                   "1000000, \"speed\": %2, \"eta\": %3}")
                        .arg(done)
                        .arg(2'000'000 + done)
                        .arg(1000 - done / 1000),
                    token);
        runEventLoop(int(state.range(0)));
    }
    state.counters["paints_per_report"] = double(paints.count) / double(state.iterations());
    model.cancel();
    if (!QTest::qWaitFor([&] { return !model.isRunning(); }, 15'000))
        state.SkipWithError("the engine outlived its cancellation");
}
BENCHMARK(progressReport)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(progressReport)->Arg(250)->Iterations(40)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Under an X server (xvfb-run) the window paints for real; without one, offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Appearance::apply(application);
    QTemporaryDir settings;
    useTemporarySettings(settings.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
