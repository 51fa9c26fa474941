// engine-runner: runs the engine (argument 1, with the remaining arguments) as its child in a
// process group of its own, and ends the way the engine ended. Orvanto signals that group to
// cancel. If Orvanto dies, the launcher stops the whole group so no download is left behind.

#include "Supervisor.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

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
    runner::takeSignals();
    if (argc < 2) {
        std::fprintf(stderr, "usage: engine-runner ENGINE [ARGUMENT...]\n");
        return 127;
    }
    setpgid(0, 0);
    if (!runner::watchOwner())
        return 1; // Orvanto is already gone: start nothing

    auto descendants = runner::Descendants::start(argv + 1);
    if (descendants.engine < 0)
        return 127;
    runner::supervise(descendants);
    mirror(descendants.engineStatus);
}
