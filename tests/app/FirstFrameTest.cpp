// What the window needs for its first frame: no image format plugin, no icon engine, no Qt SVG
// and no Qt Network, which are found and loaded from disk (the window's own symbols are drawn
// ahead at build time), no thread for each core to paint it, and no work that can wait for it.
// Alone in its process, so that nothing else has loaded plugins before.

#include "FirstFrame.h"

#include "AppTestSupport.h"
#include "QuitController.h"
#include "platform/StartupWarmUp.h"
#include "widgets/Appearance.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QBackingStore>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QScopeGuard>
#include <QTest>
#include <QThreadPool>

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

using namespace orvanto;
using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

namespace {

QList<pid_t> threadIdsNamed(const QByteArray& name)
{
    QList<pid_t> ids;
    const QDir tasks(u"/proc/self/task"_s);
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + u"/comm"_s));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll() == name + '\n')
            ids << pid_t(task.toInt());
    }
    return ids;
}

qsizetype threadsNamed(const QByteArray& name)
{
    return threadIdsNamed(name).size();
}

// The processors the thread may run on.
cpu_set_t allowedProcessors(pid_t thread)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(thread, sizeof allowed, &allowed);
    return allowed;
}

// The whole pages in the `bytes` from `begin`.
struct WholePages
{
    WholePages(const void* begin, std::size_t bytes)
    {
        const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
        first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(page - 1);
        count = end > first ? qsizetype((end - first) / page) : 0;
        bytesSpanned = end > first ? end - first : 0;
    }

    std::uintptr_t first = 0;
    std::size_t bytesSpanned = 0;
    qsizetype count = 0;
};

qsizetype wholePages(const void* begin, std::size_t bytes)
{
    return WholePages(begin, bytes).count;
}

// How many of the whole pages in the `bytes` from `begin` are in memory.
qsizetype residentPages(const void* begin, std::size_t bytes)
{
    const WholePages span(begin, bytes);
    if (span.count == 0)
        return 0;
    std::vector<unsigned char> pages(std::size_t(span.count));
    if (mincore(reinterpret_cast<void*>(span.first), span.bytesSpanned, pages.data()) != 0)
        return -1;
    return std::count_if(pages.begin(), pages.end(), [](unsigned char in) { return in & 1; });
}

// The image that the store hands out for a paint, which stays in place until it is resized.
const QImage* paintedImage(QBackingStore& store)
{
    store.beginPaint(QRegion());
    const auto* image = dynamic_cast<const QImage*>(store.paintDevice());
    store.endPaint();
    return image;
}

// Orvanto's window with what it shows, before it is shown.
struct OrvantoWindow
{
    OrvantoWindow() { quit.setModel(run.model.get()); }

    EngineRun run;
    QuitController quit{[] { return QuitController::Answer::keepDownloading; }, [] {}};
    TestUpdater updates{*run.model};
    MainWindow window{*run.model, run.services, updates.updater, quit};
};

} // namespace

class FirstFrameTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private slots:
    void initTestCase() { useTemporarySettings(m_settingsDir.path()); }

    void nothingToLoadBeforeTheFirstFrame()
    {
        Appearance::apply(*qApp);
        OrvantoWindow orvanto;
        QWidget& window = orvanto.window;
        const qsizetype pooledBefore = threadsNamed("Thread (pooled)");
        paintFirstFrameOnOneThread(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Once the frame is out, the pool has all of its threads back for later paints; the
        // card's border was painted with one of them at most.
        QTRY_COMPARE(QThreadPool::globalInstance()->maxThreadCount(), QThread::idealThreadCount());
        QVERIFY(threadsNamed("Thread (pooled)") - pooledBefore <= 1);
        QApplication::processEvents();
        QFile maps(u"/proc/self/maps"_s);
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QStringList loaded;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            if (line.contains("/imageformats/") || line.contains("/iconengines/") ||
                line.contains("libQt6Svg") || line.contains("libQt6Network"))
                loaded << QString::fromLatin1(line.mid(line.lastIndexOf(' ') + 1));
        }
        loaded.removeDuplicates();
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded.join(u", "_s)));
    }

    // The font configuration is read, and the session bus reached, on a thread of its own,
    // which is gone once the launch is done with it, whether it opened the window or handed
    // over to a running Orvanto.
    void startupWorkDoneOnTheSide()
    {
        const auto warmUpThreads = [] { return threadsNamed("orvanto-warmup"); };
        {
            StartupWarmUp handedOver;
            QCOMPARE(warmUpThreads(), 1);
        }
        QCOMPARE(warmUpThreads(), 0);
        {
            StartupWarmUp handedOverAfterTheBus;
            handedOverAfterTheBus.connectSessionBus();
        }
        QCOMPARE(warmUpThreads(), 0);
        StartupWarmUp opened;
        opened.connectSessionBus();
        opened.finish();
        QCOMPARE(warmUpThreads(), 0);
        QVERIFY(!QFontDatabase::families().isEmpty());
    }

    // The side thread, started away from the launching thread's processor, may then run
    // wherever the process may: on every processor, on some, on one (where it starts as is).
    void theSideThreadMayRunWhereverTheProcessMay_data()
    {
        QTest::addColumn<int>("processors");
        QTest::newRow("all") << 0;
        QTest::newRow("two") << 2;
        QTest::newRow("one") << 1;
    }

    void theSideThreadMayRunWhereverTheProcessMay()
    {
        QFETCH(int, processors);
        const cpu_set_t before = allowedProcessors(0);
        const auto restore = qScopeGuard([&] { sched_setaffinity(0, sizeof before, &before); });
        cpu_set_t mask = before;
        if (processors > 0) {
            if (CPU_COUNT(&before) < processors)
                QSKIP("not that many processors here");
            CPU_ZERO(&mask);
            for (int cpu = 0; CPU_COUNT(&mask) < processors; ++cpu) {
                if (CPU_ISSET(cpu, &before))
                    CPU_SET(cpu, &mask);
            }
            QCOMPARE(sched_setaffinity(0, sizeof mask, &mask), 0);
        }
        StartupWarmUp warmUp;
        QTRY_COMPARE(threadsNamed("orvanto-warmup"), 1);
        const pid_t side = threadIdsNamed("orvanto-warmup").constFirst();
        QTRY_VERIFY([&] {
            const cpu_set_t allowed = allowedProcessors(side);
            return CPU_EQUAL(&allowed, &mask);
        }());
        warmUp.finish();
        QCOMPARE(threadsNamed("orvanto-warmup"), 0);
    }

    // The first paint finds the pages of the window's backing store already in memory, put
    // there on the side before the window is shown, and paints the whole window: at the size
    // the store was made for, and at another one set before the window is shown, for which the
    // paint makes the store anew.
    void backingStoreInMemoryBeforeTheFirstPaint_data()
    {
        QTest::addColumn<QSize>("grownBy");
        QTest::newRow("as made") << QSize();
        QTest::newRow("grown before it is shown") << QSize(160, 120);
    }

    void backingStoreInMemoryBeforeTheFirstPaint()
    {
        QFETCH(QSize, grownBy);
        Appearance::apply(*qApp);
        OrvantoWindow orvanto;
        QWidget& window = orvanto.window;
        StartupWarmUp warmUp;
        faultInBackingStore(window, warmUp);
        QBackingStore* store = window.backingStore();
        QVERIFY(store);
        QCOMPARE(store->size(), window.size());
        const QImage* image = paintedImage(*store);
        QVERIFY(image);
        const uchar* pages = image->constBits();
        const auto bytes = std::size_t(image->sizeInBytes());
        QVERIFY(wholePages(pages, bytes) > 100);
        QTRY_COMPARE(residentPages(pages, bytes), wholePages(pages, bytes));

        window.resize(window.size() + grownBy);
        QImage firstFrame;
        afterFirstFrame(window, [&] { firstFrame = paintedImage(*store)->copy(); });
        window.show();
        QTRY_VERIFY(!firstFrame.isNull());
        QCOMPARE(firstFrame.size(), window.size());
        const auto format = QImage::Format_ARGB32_Premultiplied;
        QCOMPARE(firstFrame.convertToFormat(format),
                 window.grab().toImage().convertToFormat(format));
    }

    // Once stopped, the side thread faults in nothing more: what it had done by the stop is
    // all it does.
    void faultingInStopsAtOnce()
    {
        // Large enough for the stop to come long before the end.
        const std::size_t bytes = std::size_t(512) << 20;
        void* region = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        QVERIFY(region != MAP_FAILED);
        const auto unmap = qScopeGuard([&] { munmap(region, bytes); });
        // Page by page, as a window's store is.
        madvise(region, bytes, MADV_NOHUGEPAGE);
        StartupWarmUp warmUp;
        warmUp.faultIn(region, bytes);
        QDeadlineTimer started(30'000);
        while (residentPages(region, bytes) == 0 && !started.hasExpired())
            sched_yield();
        warmUp.stopFaultingIn();
        const qsizetype atTheStop = residentPages(region, bytes);
        QVERIFY(atTheStop < wholePages(region, bytes));
        warmUp.finish();
        QCOMPARE(residentPages(region, bytes), atTheStop);
    }

    // Work put off until the first frame (the application icon) runs once it is painted.
    void deferredWorkRunsAfterThePaint()
    {
        QWidget window;
        PaintCounter paints(&window);
        int paintsBefore = -1;
        afterFirstFrame(window, [&] { paintsBefore = paints.count; });
        QCOMPARE(paintsBefore, -1);
        // Work for a part of the window that goes before the frame is dropped with it.
        auto* part = new QWidget(&window);
        bool partCalled = false;
        afterFirstFrame(window, part, [&] { partCalled = true; });
        delete part;
        window.show();
        QTRY_VERIFY(paintsBefore >= 1);
        QVERIFY(!partCalled);
    }
};

QTEST_MAIN(FirstFrameTest)
#include "FirstFrameTest.moc"
