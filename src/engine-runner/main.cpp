// engine-runner: runs the engine (argument 1, with the remaining arguments) as its child in a
// process group of its own, and ends the way the engine ended. Orvanto signals that group to
// cancel. If Orvanto dies, the launcher stops the whole group so no download is left behind.

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

volatile sig_atomic_t parentDied = 0;

// The launcher outlives SIGINT and SIGTERM (handlers, not SIG_IGN, so the engine starts with
// default dispositions) and waits for the engine to end.
void survive(int) {}

void onParentDeath(int)
{
    parentDied = 1;
}

void install(int signal, void (*handler)(int))
{
    struct sigaction action
    {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: waitpid() must return so the loop sees a parent death at once.
    sigaction(signal, &action, nullptr);
}

// Handlers do not survive exec, so the engine starts with default dispositions.
pid_t spawnEngine(char** argv)
{
    pid_t child = -1;
    const int result = posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ);
    if (result != 0) {
        std::fprintf(stderr, "engine-runner: cannot start %s: %s\n", argv[0],
                     std::strerror(result));
        return -1;
    }
    return child;
}

bool reaped(pid_t child, int& status, int options)
{
    const pid_t result = waitpid(child, &status, options);
    return result == child || (result < 0 && errno == ECHILD);
}

// Orvanto is gone: stop the whole group, SIGTERM first, SIGKILL 2 s later. The launcher
// survives the SIGTERM; the SIGKILL ends it too.
[[noreturn]] void stopGroup(pid_t child)
{
    kill(0, SIGTERM);
    int status = 0;
    for (int i = 0; i < 40 && !reaped(child, status, WNOHANG); ++i) {
        const timespec pause{0, 50'000'000};
        nanosleep(&pause, nullptr);
    }
    kill(0, SIGKILL);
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
    if (argc < 2) {
        std::fprintf(stderr, "usage: engine-runner ENGINE [ARGUMENT...]\n");
        return 127;
    }
    setpgid(0, 0);
    install(SIGINT, survive);
    install(SIGTERM, survive);
    install(SIGHUP, onParentDeath);
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (getppid() != parent)
        return 1; // Orvanto is already gone: start nothing

    const pid_t child = spawnEngine(argv + 1);
    if (child < 0)
        return 127;

    int status = 0;
    while (!reaped(child, status, 0)) {
        if (parentDied)
            stopGroup(child);
    }
    mirror(status);
}
