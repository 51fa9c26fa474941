#pragma once

namespace orvanto {

// Orvanto puts its own pid in this variable of the launcher's environment, so the launcher can
// tell, without a race, whether its parent died before it could ask for a death signal. The
// launcher removes it before it starts the engine.
inline constexpr const char* launcherParentVariable = "ORVANTO_LAUNCHER_PARENT";

} // namespace orvanto
