/*
 * Carries a Unix signal over to the Qt event loop. onSignal() writes one byte into the pipe, the
 * notifier sees it on the main thread, and readSignal() emits received() for each byte. The pipe
 * is shared at file level, since a signal handler is given no object to work on.
 */
#include "SignalQuit.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace orvanto {

namespace {

int pipeFds[2] = {-1, -1};
constexpr int handledSignals[] = {SIGTERM, SIGHUP, SIGINT};

void onSignal(int signal)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char number = char(signal);
    [[maybe_unused]] const auto written = write(pipeFds[1], &number, 1);
    errno = saved;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action
    {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : handledSignals)
        sigaction(signal, &action, nullptr);
}

} // namespace

SignalQuit::SignalQuit(QObject* parent) : QObject(parent)
{
    // Non-blocking, so a full pipe cannot hang the handler and readSignal() stops when the pipe is
    // empty.
    if (pipeFds[0] < 0 && pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("cannot create the signal pipe");
    m_notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalQuit::readSignal);
    setHandler(onSignal);
}

SignalQuit::~SignalQuit()
{
    setHandler(SIG_DFL);
}

void SignalQuit::readSignal()
{
    char number = 0;
    while (read(pipeFds[0], &number, 1) == 1)
        emit received(number);
}

} // namespace orvanto
