#pragma once

#include "EngineEvent.h"

#include <optional>
#include <string_view>

namespace orvanto {

// The once-a-second readout that aria2c writes while it downloads for the engine, such as
// "[#8fca6d 2.5MiB/8.0MiB(31%) CN:8 DL:1.9MiB ETA:3s]", read as progress. The engine itself
// reports nothing until aria2c is done. Nothing for any other line.
std::optional<EngineEvent::Progress> parseAria2Readout(std::string_view line);

} // namespace orvanto
