#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orvanto {

// The release date in a yt-dlp version ("2026.08.19", a nightly's "2026.08.19.123456").
std::optional<std::chrono::sys_days> engineReleaseDate(std::string_view version);

// How long ago `released` was, in French: "aujourd’hui", "il y a 12 jours", "il y a 4 mois",
// "il y a 2 ans".
std::string ageText(std::chrono::sys_days released, std::chrono::sys_days today);

// "2026.08.19, il y a 3 mois": the version and its age, or the version alone when it is no date.
std::string versionWithAge(std::string_view version, std::chrono::sys_days today);

} // namespace orvanto
