#pragma once

#include "DownloadRequest.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanto {

enum class Subtitles
{
    none,
    french,
    all
};

// The raw value doubles as the stored setting.
std::string_view rawValue(Subtitles subtitles);
std::optional<Subtitles> subtitlesFromRawValue(std::string_view text);

// A browser whose cookies the engine can read: its name for the engine, and for people.
struct Browser
{
    std::string_view name;
    std::string_view label;
};

inline constexpr std::array<Browser, 7> supportedBrowsers{{
    {"firefox", "Firefox"},
    {"chromium", "Chromium"},
    {"chrome", "Chrome"},
    {"brave", "Brave"},
    {"edge", "Edge"},
    {"opera", "Opera"},
    {"vivaldi", "Vivaldi"},
}};

// The supported browser a session names, alone or with a profile ("firefox:/path/to/profile");
// nothing for any other value, an empty profile included.
std::optional<Browser> sessionBrowser(std::string_view session);
inline bool isBrowserSession(std::string_view session)
{
    return sessionBrowser(session).has_value();
}

// What the user may add to every download; at their defaults they add nothing.
struct DownloadPreferences
{
    std::string browserSession; // empty: none
    bool embedTags = false;
    Subtitles subtitles = Subtitles::none;
    // Plain http(s) files come through aria2c, over several connections at once; fragments
    // stay with the engine's own downloader.
    bool acceleratedDownload = false;

    // The engine options for a download in `format`, in their fixed order. `aria2c` is what the
    // engine runs as aria2c for an accelerated download; without one, the engine downloads alone.
    std::vector<std::string> arguments(DownloadFormat format, std::string_view aria2c = {}) const;

    friend bool operator==(const DownloadPreferences&, const DownloadPreferences&) = default;
};

} // namespace orvanto
