/*
 * Spawns the engine with a clean signal state and collects ended children without blocking, so the
 * caller does its own waiting between calls of reapEnded(). The engine's status is kept for later;
 * other children are reaped and their status dropped.
 */
#include "Descendants.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace runner {

Descendants Descendants::start(char** argv)
{
    // Whatever the launcher blocks or handles, the engine starts from the defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    pid_t child = -1;
    // posix_spawn returns the error number itself, so errno is not read here. It takes argv[0] as
    // a path, with no PATH search.
    const int result = posix_spawn(&child, argv[0], nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        std::fprintf(stderr, "engine-runner: cannot start %s: %s\n", argv[0],
                     std::strerror(result));
        return Descendants{-1};
    }
    return Descendants{child};
}

bool Descendants::reapEnded()
{
    // Several ends can merge into one SIGCHLD, so one call has to collect them all.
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

} // namespace runner
