// The window's main-thread cost per engine log line, with a full log (80 lines of 1,800
// characters): the model's receive, the panel's update and, where asked, the repaint, under
// the offscreen platform. Cases (the argument):
//   0  panel open, no repaint
//   1  panel open, one repaint per line (lines that arrive one at a time)
//   2  panel closed, one repaint per line
//   3  panel open, one repaint per 64 lines (a burst, as the reader hands them over)

#include "Appearance.h"
#include "DetailsPanel.h"
#include "MainWindow.h"
#include "ModelTestSupport.h"
#include "QuitController.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

using namespace orvanto;
using namespace orvanto::test;

namespace {

QString longLine(int number)
{
    const QString head = QStringLiteral("[download] ligne %1 ").arg(number);
    return head + QString(DownloadModel::maxLogLineLength - head.size(), QLatin1Char('x'));
}

void newLogLine(benchmark::State& state)
{
    TestBundle bundle;
    FakeDesktopServices services;
    DownloadModel model(bundle.bundle(), services);
    QuitController quit([] { return QuitController::Answer::keepDownloading; }, [] {});
    MainWindow window(model, services, bundle.bundle(), quit);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        state.SkipWithError("the window was not shown");
    const QUuid token = model.generation();
    for (int i = 0; i < DownloadModel::maxLogLines; ++i)
        model.receive(longLine(i), token);
    const int mode = int(state.range(0));
    window.findChild<DetailsPanel*>()->setOpen(mode != 2);
    QApplication::processEvents();

    const int linesPerPaint = mode == 3 ? 64 : 1;
    int number = DownloadModel::maxLogLines;
    for (auto _ : state) {
        for (int i = 0; i < linesPerPaint; ++i)
            model.receive(longLine(number++), token);
        // Layout and painting happen when the event loop next runs.
        if (mode != 0)
            QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * linesPerPaint);
    state.counters["us_per_line"] =
        benchmark::Counter(double(state.iterations() * linesPerPaint) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(newLogLine)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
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
