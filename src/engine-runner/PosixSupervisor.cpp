// POSIX calls alone. The SIGCHLD handler writes to a self-pipe that the launcher polls beside
// the lifeline, so a child's end between a reap and the wait still wakes the wait. Orvanto
// holds the lifeline's only write end: its end of file is Orvanto's death.
//
// Without a subreaper, the engine's own children are not ours to reap once the engine ends.
// So after starting the engine the launcher leaves for Orvanto's group: the group then holds
// only the download, and a probe of it tells whether a descendant of the engine still runs.
// Descendants that leave the group (a new session, a group of their own) are the one thing
// this build cannot keep: nothing tells the launcher of them, and the group kill misses them.

#include "LauncherContract.h"
#include "Supervisor.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace runner {

namespace {

// How often the group is probed while only descendants outside our children run.
constexpr int probeMs = 100;

int wakeRead = -1;
int wakeWrite = -1;
int lifeline = -1;
pid_t group = -1;
bool leftGroup = false;

void onChild(int)
{
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = write(wakeWrite, "c", 1);
    errno = saved;
}

// SIGINT, SIGTERM and SIGHUP to the launcher alone are survived.
void onSurvived(int) {}

void handle(int signal, void (*handler)(int))
{
    struct sigaction action
    {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART | (signal == SIGCHLD ? SA_NOCLDSTOP : 0);
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Waits for a child's end, Orvanto's death or the timeout (-1: none); true when Orvanto is
// gone. Orvanto never writes to the lifeline, so anything readable there is its end of file.
bool ownerGoneAfterWait(int timeoutMs)
{
    pollfd watched[2] = {{wakeRead, POLLIN, 0}, {lifeline, POLLIN, 0}};
    const int ready = poll(watched, 2, timeoutMs);
    char drained[64];
    while (read(wakeRead, drained, sizeof drained) > 0) {
    }
    return ready > 0 && (watched[1].revents & (POLLIN | POLLHUP | POLLERR));
}

// Only ESRCH proves that no member is left; while we are still in the group, we cannot tell.
bool othersInGroup()
{
    return leftGroup && !(kill(-group, 0) != 0 && errno == ESRCH);
}

int msUntil(std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    return int(duration_cast<milliseconds>(deadline - steady_clock::now()).count());
}

[[noreturn]] void stopGroup(Descendants& descendants)
{
    lifeline = -1; // its end of file would wake every wait from now on
    kill(-group, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        descendants.reapEnded();
        if (descendants.engineEnded && leftGroup && !othersInGroup())
            _exit(1);
        const int left = msUntil(deadline);
        if (left <= 0) {
            kill(-group, SIGKILL); // ends the launcher too when it is still a member
            _exit(1);
        }
        ownerGoneAfterWait(std::min(left, probeMs));
    }
}

} // namespace

void takeSignals()
{
    int wake[2];
    if (pipe(wake) == 0) {
        for (const int fd : wake) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        wakeRead = wake[0];
        wakeWrite = wake[1];
    }
    handle(SIGCHLD, onChild);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM})
        handle(signal, onSurvived);
}

bool watchOwner()
{
    group = getpgrp();
    const char* named = std::getenv(orvanto::launcherLifelineVariable);
    if (named) {
        lifeline = std::atoi(named);
        fcntl(lifeline, F_SETFD, FD_CLOEXEC); // the engine never holds it
    }
    unsetenv(orvanto::launcherLifelineVariable);
    return wakeRead >= 0 && (lifeline < 0 || !ownerGoneAfterWait(0));
}

void supervise(Descendants& descendants)
{
    // Orvanto's group is in our session while Orvanto lives. If the move fails, we stay and
    // cannot tell the engine's descendants from ourselves: they are Orvanto's to wait for.
    leftGroup = setpgid(0, getpgid(getppid())) == 0;
    for (;;) {
        descendants.reapEnded();
        if (descendants.engineEnded && !othersInGroup())
            return;
        if (ownerGoneAfterWait(descendants.engineEnded ? probeMs : -1))
            stopGroup(descendants);
    }
}

} // namespace runner
