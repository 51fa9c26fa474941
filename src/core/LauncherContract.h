#pragma once

namespace orvanto {

// How the launcher learns of Orvanto's death; each build of the pair speaks one of the two.
// The launcher removes the variable before it starts the engine.

// Linux: Orvanto puts its own pid here, so the launcher can tell, without a race, whether its
// parent died before it could ask for a death signal.
inline constexpr const char* launcherParentVariable = "ORVANTO_LAUNCHER_PARENT";

// POSIX calls alone: the descriptor number of the read end of a lifeline pipe whose write end
// only Orvanto holds. Its end of file is Orvanto's death.
inline constexpr const char* launcherLifelineVariable = "ORVANTO_LAUNCHER_LIFELINE";
inline constexpr int launcherLifelineFd = 3;

} // namespace orvanto
