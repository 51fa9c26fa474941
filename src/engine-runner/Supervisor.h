#pragma once

#include "Descendants.h"

// How the launcher watches its engine and Orvanto. Two builds share these steps: one on
// Linux's own calls (signals taken by one waiting call, a subreaper, a death signal), one on
// POSIX calls alone (a self-pipe and a lifeline pipe). Either way, if Orvanto dies the launcher
// stops the whole group: SIGTERM, then SIGKILL 2 s later.
namespace runner {

// First, before anything else: the signals the launcher acts on or survives.
void takeSignals();

// In the launcher's own group, before the engine starts: arms the watch on Orvanto. False
// when Orvanto is already gone, so that nothing starts.
bool watchOwner();

// Returns once the engine and every descendant the launcher can keep track of are gone. If
// Orvanto dies meanwhile, it stops the group and never returns.
void supervise(Descendants& descendants);

} // namespace runner
