// What the window needs for its first frame: no image format plugin, no icon engine, no Qt SVG
// and no Qt Network, which are found and loaded from disk (the window's own symbols are drawn
// ahead at build time), and no work that can wait for it. Alone in its
// process, so that nothing else has loaded plugins before.

#include "FirstFrame.h"

#include "AppTestSupport.h"
#include "QuitController.h"
#include "platform/FontConfigWarmUp.h"
#include "widgets/Appearance.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTest>

using namespace orvanto;
using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

class FirstFrameTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private slots:
    void initTestCase() { useTemporarySettings(m_settingsDir.path()); }

    void nothingToLoadBeforeTheFirstFrame()
    {
        Appearance::apply(*qApp);
        EngineRun run;
        QuitController quit([] { return QuitController::Answer::keepDownloading; }, [] {});
        quit.setModel(run.model.get());
        TestUpdater updates{*run.model};
        MainWindow window(*run.model, run.services, updates.updater, quit);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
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

    // The font configuration is read on a thread of its own, which is gone once it is done or
    // when the launch ends early (handed over to a running Orvanto).
    void fontConfigurationReadOnTheSide()
    {
        const auto threads = [] {
            return QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        };
        const qsizetype before = threads();
        {
            FontConfigWarmUp handedOver;
        }
        QCOMPARE(threads(), before);
        FontConfigWarmUp opened;
        opened.finish();
        QCOMPARE(threads(), before);
        QVERIFY(!QFontDatabase::families().isEmpty());
    }

    // Work put off until the first frame (the application icon) runs once it is painted.
    void deferredWorkRunsAfterThePaint()
    {
        QWidget window;
        PaintCounter paints(&window);
        int paintsBefore = -1;
        afterFirstFrame(window, [&] { paintsBefore = paints.count; });
        QCOMPARE(paintsBefore, -1);
        window.show();
        QTRY_VERIFY(paintsBefore >= 1);
    }
};

QTEST_MAIN(FirstFrameTest)
#include "FirstFrameTest.moc"
