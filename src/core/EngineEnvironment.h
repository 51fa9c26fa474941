#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace orvanto {

// The engine's environment from the inherited "NAME=VALUE" entries: interpreter and loader
// overrides dropped, PATH pointed at the engines folder first, the engine's own switches set.
std::vector<std::string> engineEnvironment(std::span<const std::string> inherited,
                                           const std::filesystem::path& engineFolder);

} // namespace orvanto
