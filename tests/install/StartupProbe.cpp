// Started by the startup benchmark: shows Orvanto's window (or, built as the baseline, an
// empty QWidget in a bare QApplication), prints "shown" once the window is exposed, stays idle
// for a moment, prints its resident memory in KiB and ends. Given a link, Orvanto downloads it
// during that moment, and cancels before it ends.

#ifdef ORVANTO_BASELINE
#include <QApplication>
#include <QWidget>
#else
#include "MainWindow.h"
#include "OrvantoApp.h"
#endif

#include <QAbstractButton>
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

#ifndef ORVANTO_BASELINE
// The button with this text, when it is shown and enabled.
QAbstractButton* usable(QWidget& window, const QString& text)
{
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->text() == text && button->isVisible() && button->isEnabled())
            return button;
    }
    return nullptr;
}

bool click(QWidget& window, const QString& text)
{
    QAbstractButton* button = usable(window, text);
    return button && (button->click(), true);
}
#endif

int report(QWidget& window, bool download)
{
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    std::printf("shown\n");
    std::fflush(stdout);
#ifndef ORVANTO_BASELINE
    if (download && !click(window, QStringLiteral("Télécharger")))
        return 1;
#endif
    QTest::qWait(download ? 2000 : 500);
    std::printf("rss %ld\n", residentKiB());
#ifndef ORVANTO_BASELINE
    if (download && (!click(window, QStringLiteral("Annuler")) || !QTest::qWaitFor([&] {
            return usable(window, QStringLiteral("Télécharger"));
        })))
        return 1;
#endif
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
    return report(window, false);
#else
    orvanto::OrvantoApp application(argc, argv);
    if (application.start() != orvanto::OrvantoApp::Launch::opened)
        return 1;
    return report(application.window(), argc > 1);
#endif
}
