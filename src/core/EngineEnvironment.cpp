/*
 * Builds the environment block for the engine process: inherited entries are filtered by name,
 * then fixed ones are appended. The inherited PATH is not kept; the new one holds the engine
 * folder and four system folders.
 */
#include "EngineEnvironment.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace orvanto {

namespace {

constexpr std::array<std::string_view, 4> droppedPrefixes{"PYTHON", "DYLD_", "YTDLP_", "LD_"};
// These names are removed from the inherited entries before new values are added, so that no name
// appears twice with two values. aria2cVariable goes even when no aria2c is given, so an inherited
// one never reaches the engine.
constexpr std::array<std::string_view, 5> replacedNames{
    "PATH", "PYTHONUTF8", "DENO_NO_UPDATE_CHECK", "DENO_NO_PROMPT", aria2cVariable};

std::string_view nameOf(std::string_view entry)
{
    // Without a '=', find gives npos and the whole entry counts as the name.
    return entry.substr(0, entry.find('='));
}

bool isDropped(std::string_view entry)
{
    const std::string_view name = nameOf(entry);
    return std::ranges::any_of(droppedPrefixes,
                               [name](std::string_view p) { return name.starts_with(p); }) ||
           std::ranges::find(replacedNames, name) != replacedNames.end();
}

} // namespace

std::vector<std::string> engineEnvironment(std::span<const std::string> inherited,
                                           const std::filesystem::path& engineFolder,
                                           const std::filesystem::path& aria2c)
{
    std::vector<std::string> result;
    result.reserve(inherited.size() + replacedNames.size());
    std::ranges::copy_if(inherited, std::back_inserter(result),
                         [](const std::string& entry) { return !isDropped(entry); });
    result.push_back("PATH=" + engineFolder.string() + ":/usr/bin:/bin:/usr/sbin:/sbin");
    result.emplace_back("PYTHONUTF8=1");
    result.emplace_back("DENO_NO_UPDATE_CHECK=1");
    result.emplace_back("DENO_NO_PROMPT=1");
    if (!aria2c.empty())
        result.push_back(std::string(aria2cVariable) + "=" + aria2c.string());
    return result;
}

} // namespace orvanto
