// Started by the startup benchmark: shows Orvanto's window (or, built as the baseline, an
// empty QWidget in a bare QApplication), prints "shown" once the window is exposed, stays idle
// for a moment, prints its resident memory in KiB and ends.

#ifdef ORVANTO_BASELINE
#include <QApplication>
#include <QWidget>
#else
#include "MainWindow.h"
#include "OrvantoApp.h"
#endif

#include <QFile>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

int report(QWidget& window)
{
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    std::printf("shown\n");
    std::fflush(stdout);
    QTest::qWait(500);
    std::printf("rss %ld\n", residentKiB());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef ORVANTO_BASELINE
    QApplication application(argc, argv);
    QWidget window;
    window.resize(780, 740);
    window.show();
    return report(window);
#else
    orvanto::OrvantoApp application(argc, argv);
    if (!application.start())
        return 1;
    return report(application.window());
#endif
}
