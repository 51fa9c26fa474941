#include "DownloadPreferences.h"

#include <algorithm>

namespace orvanto {

std::string_view rawValue(Subtitles subtitles)
{
    switch (subtitles) {
    case Subtitles::none:
        return "none";
    case Subtitles::french:
        return "fr";
    case Subtitles::all:
        return "all";
    }
    return "none";
}

std::optional<Subtitles> subtitlesFromRawValue(std::string_view text)
{
    for (const Subtitles subtitles : {Subtitles::none, Subtitles::french, Subtitles::all}) {
        if (rawValue(subtitles) == text)
            return subtitles;
    }
    return std::nullopt;
}

std::optional<Browser> sessionBrowser(std::string_view session)
{
    const std::size_t colon = session.find(':');
    // "firefox:" names no profile, and the engine refuses it.
    if (colon != std::string_view::npos && colon + 1 == session.size())
        return std::nullopt;
    const std::string_view name = session.substr(0, colon);
    const auto found = std::ranges::find(supportedBrowsers, name, &Browser::name);
    if (found == supportedBrowsers.end())
        return std::nullopt;
    return *found;
}

std::vector<std::string> DownloadPreferences::arguments(DownloadFormat format,
                                                        std::string_view aria2c) const
{
    const bool video = format != DownloadFormat::mp3;
    std::vector<std::string> items;
    if (!browserSession.empty())
        items.insert(items.end(), {"--cookies-from-browser", browserSession});
    if (embedTags) {
        items.insert(items.end(),
                     {"--embed-metadata", "--embed-thumbnail", "--convert-thumbnails", "jpg"});
        if (video)
            items.push_back("--embed-chapters");
    }
    // An MP3 holds no subtitles.
    if (subtitles != Subtitles::none && video) {
        items.insert(items.end(),
                     {"--write-subs", "--sub-langs",
                      subtitles == Subtitles::french ? "fr.*" : "all", "--embed-subs"});
    }
    // Colours would reach the log as escape codes when aria2c reports a failure. A cancel
    // kills aria2c right after its interrupt, before it can note what it has: its notes are
    // saved every second instead of every ten, so that a next run resumes the partial file.
    if (acceleratedDownload && !aria2c.empty()) {
        items.insert(items.end(),
                     {"--downloader", "http:" + std::string(aria2c), "--downloader-args",
                      "aria2c:--enable-color=false --auto-save-interval=1"});
    }
    return items;
}

} // namespace orvanto
