#pragma once

#include <sys/types.h>

namespace runner {

// The engine, started as the launcher's child in the launcher's process group, and every other
// descendant the launcher reaps.
struct Descendants
{
    // Starts ARGV[0] with no blocked signal and default dispositions; engine is -1 on failure.
    static Descendants start(char** argv);

    // Reaps every descendant that has ended; false once none is left.
    bool reapEnded();

    pid_t engine;
    bool engineEnded = false;
    int engineStatus = 0;
};

} // namespace runner
