#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvanto {

// Names the aria2c that an accelerated download runs, for the stand-in the engine starts.
inline constexpr std::string_view aria2cVariable = "ORVANTO_ARIA2C";

// The engine's environment from the inherited "NAME=VALUE" entries: interpreter and loader
// overrides dropped, PATH pointed at the engines folder first, the engine's own switches set,
// and `aria2c` named when there is one.
std::vector<std::string> engineEnvironment(std::span<const std::string> inherited,
                                           const std::filesystem::path& engineFolder,
                                           const std::filesystem::path& aria2c = {});

} // namespace orvanto
