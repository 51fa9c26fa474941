// engine-runner: runs the engine (argument 1, with the remaining arguments) as its child in a
// process group of its own, and ends the way the engine ended. Orvanto signals that group to
// cancel. If Orvanto dies, the launcher stops the whole group so no download is left behind.
//
// Race-free by construction: every signal it acts on is blocked before anything else and taken
// with one waiting call, so a child's end or Orvanto's death can never slip between a test and
// a blocking wait. It is the subreaper of everything it starts and stays until the last
// descendant is gone.

#include "LauncherContract.h"

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

extern char** environ;

namespace {

sigset_t waitedSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGCHLD, SIGHUP, SIGINT, SIGTERM})
        sigaddset(&signals, signal);
    return signals;
}

// The parent Orvanto named, else the one we have now.
pid_t expectedParent()
{
    const char* named = std::getenv(orvanto::launcherParentVariable);
    const pid_t parent = named ? pid_t(std::atol(named)) : getppid();
    unsetenv(orvanto::launcherParentVariable); // the engine never sees it
    return parent;
}

// The engine starts with no blocked signal and default dispositions (SIGINT and SIGTERM are
// only blocked here, never ignored, so exec leaves them at their defaults).
pid_t spawnEngine(char** argv)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    pid_t child = -1;
    const int result = posix_spawn(&child, argv[0], nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        std::fprintf(stderr, "engine-runner: cannot start %s: %s\n", argv[0],
                     std::strerror(result));
        return -1;
    }
    return child;
}

struct Descendants
{
    pid_t engine;
    bool engineEnded = false;
    int engineStatus = 0;

    // Reaps every descendant that has ended; false once none is left.
    bool reapEnded()
    {
        for (;;) {
            int status = 0;
            const pid_t pid = waitpid(-1, &status, WNOHANG);
            if (pid == engine) {
                engineEnded = true;
                engineStatus = status;
            } else if (pid == 0) {
                return true;
            } else if (pid < 0 && errno != EINTR) {
                return false; // ECHILD: the last one is gone
            }
        }
    }
};

// Orvanto is gone: stop the whole group, SIGTERM first, SIGKILL 2 s later unless every
// descendant has ended by then. The launcher's SIGTERM stays blocked; SIGKILL ends it too.
[[noreturn]] void stopGroup(Descendants& descendants, const sigset_t& waited)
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

// Ends the launcher the way the engine ended: same exit code, or same signal.
[[noreturn]] void mirror(int status)
{
    if (WIFEXITED(status))
        _exit(WEXITSTATUS(status));
    const int signal = WTERMSIG(status);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::signal(signal, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    _exit(128 + signal);
}

} // namespace

int main(int argc, char** argv)
{
    const sigset_t waited = waitedSignals();
    sigprocmask(SIG_BLOCK, &waited, nullptr);
    if (argc < 2) {
        std::fprintf(stderr, "usage: engine-runner ENGINE [ARGUMENT...]\n");
        return 127;
    }
    setpgid(0, 0);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t parent = expectedParent();
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    // Armed now: a death from here on leaves SIGHUP pending. One before it shows here.
    if (getppid() != parent)
        return 1; // Orvanto is already gone: start nothing

    Descendants descendants{spawnEngine(argv + 1)};
    if (descendants.engine < 0)
        return 127;

    while (descendants.reapEnded()) {
        const int signal = sigwaitinfo(&waited, nullptr);
        // SIGINT and SIGTERM to the launcher alone are survived; a SIGHUP from elsewhere too.
        if (signal == SIGHUP && getppid() != parent)
            stopGroup(descendants, waited);
    }
    mirror(descendants.engineStatus);
}
