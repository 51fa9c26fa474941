// Race-free by construction: every signal the launcher acts on is blocked before anything else
// and taken with one waiting call, so a child's end or Orvanto's death can never slip between
// a test and a blocking wait. It is the subreaper of everything it starts and stays until the
// last descendant is gone.

#include "LauncherContract.h"
#include "Supervisor.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

namespace runner {

namespace {

sigset_t waited;
pid_t parent = -1;

// The parent Orvanto named, else the one we have now.
pid_t expectedParent()
{
    const char* named = std::getenv(orvanto::launcherParentVariable);
    const pid_t expected = named ? pid_t(std::atol(named)) : getppid();
    unsetenv(orvanto::launcherParentVariable); // the engine never sees it
    return expected;
}

// The launcher's SIGTERM stays blocked; SIGKILL ends it too.
[[noreturn]] void stopGroup(Descendants& descendants)
{
    kill(0, SIGTERM);
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += 2;
    while (descendants.reapEnded()) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
        if (left.tv_nsec < 0) {
            --left.tv_sec;
            left.tv_nsec += 1'000'000'000;
        }
        if (left.tv_sec < 0)
            kill(0, SIGKILL);
        sigtimedwait(&waited, nullptr, &left);
    }
    _exit(1);
}

} // namespace

void takeSignals()
{
    sigemptyset(&waited);
    for (const int signal : {SIGCHLD, SIGHUP, SIGINT, SIGTERM})
        sigaddset(&waited, signal);
    sigprocmask(SIG_BLOCK, &waited, nullptr);
}

bool watchOwner()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    parent = expectedParent();
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    // Armed now: a death from here on leaves SIGHUP pending. One before it shows here.
    return getppid() == parent;
}

void supervise(Descendants& descendants)
{
    while (descendants.reapEnded()) {
        const int signal = sigwaitinfo(&waited, nullptr);
        // SIGINT and SIGTERM to the launcher alone are survived; a SIGHUP from elsewhere too.
        if (signal == SIGHUP && getppid() != parent)
            stopGroup(descendants);
    }
}

} // namespace runner
