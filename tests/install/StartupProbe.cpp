// Starts Orvanto's application and prints "frame" once its first frame has reached the display
// server, then its idle memory as "memory PRIVATE SHARED" (KiB). With a link, it then downloads
// it, prints the memory two seconds in and cancels. Built with ORVANTO_BASELINE, the same for
// the anchor: a bare QApplication with a label, a line edit and a button. With
// --network-module, it only loads the update's network module from beside it.

#ifdef ORVANTO_BASELINE
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#else
#include "NetworkModule.h"
#include "OrvantoApp.h"
#include "window/MainWindow.h"
#endif

#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// Private and shared resident memory, in KiB.
std::pair<long, long> residentKiB()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    long privateKiB = 0;
    long sharedKiB = 0;
    if (!rollup.open(QIODevice::ReadOnly))
        return {-1, -1};
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        const long value = line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLong();
        if (line.startsWith("Private_"))
            privateKiB += value;
        else if (line.startsWith("Shared_"))
            sharedKiB += value;
    }
    return {privateKiB, sharedKiB};
}

// A round trip to the X server: every request before it, the frame's image included, has been
// handled once it returns.
void reachServer()
{
    // Offscreen, there is no server (though Qt may still offer an X11 interface without one).
    if (QGuiApplication::platformName() != u"xcb")
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Prints "frame" after the window's first paint has been flushed and reached the server.
class FirstFrame : public QObject
{
public:
    explicit FirstFrame(QWidget& window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [] {
                reachServer();
                std::printf("frame\n");
                std::fflush(stdout);
            });
        }
        return false;
    }
};

void printMemory()
{
    const auto [privateKiB, sharedKiB] = residentKiB();
    std::printf("memory %ld %ld\n", privateKiB, sharedKiB);
    std::fflush(stdout);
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
#ifndef ORVANTO_BASELINE
    if (download && !click(window, QStringLiteral("Télécharger")))
        return 1;
#endif
    QTest::qWait(download ? 2000 : 500);
    printMemory();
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
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new QLabel(QStringLiteral("Colle ton lien")));
    column->addWidget(new QLineEdit);
    column->addWidget(new QPushButton(QStringLiteral("Télécharger")));
    window.resize(780, 740);
    FirstFrame frame(window);
    window.show();
    return report(window, false);
#else
    if (argc > 1 && argv[1] == std::string_view("--network-module")) {
        QCoreApplication core(argc, argv);
        return orvanto::NetworkModule::createNetwork() ? 0 : 1;
    }
    orvanto::OrvantoApp application(argc, argv);
    // start() shows the window; its first paint comes later, from the event loop.
    if (application.start() != orvanto::OrvantoApp::Launch::opened)
        return 1;
    FirstFrame frame(application.window());
    return report(application.window(), argc > 1);
#endif
}
