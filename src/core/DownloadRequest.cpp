/*
 * Checks a link and a folder, then turns them into the engine's command line. create() trims and
 * checks the text and returns either a request or the first error it meets; arguments() builds the
 * option list from that request and the user's preferences. The list runs from the fixed options
 * through format, preferences, section and playlist to the link, which has to come last. Names and
 * labels of the formats come from a single function, which also serves the lookup from a stored
 * name.
 */
#include "DownloadRequest.h"

#include "DownloadPreferences.h"
#include "Trim.h"

#include <boost/url/parse.hpp>

#include <algorithm>
#include <cctype>
#include <iterator>

namespace orvanto {

namespace {

struct FormatInfo
{
    std::string_view rawValue;
    std::string_view label;
};

// The switch has no default, so a compiler can warn when a new format lacks its texts.
constexpr FormatInfo formatInfo(DownloadFormat format)
{
    switch (format) {
    case DownloadFormat::videoBest:
        return {"videoBest", "Vidéo MP4 · meilleure qualité"};
    case DownloadFormat::video1080:
        return {"video1080", "Vidéo MP4 · 1080p maximum"};
    case DownloadFormat::video720:
        return {"video720", "Vidéo MP4 · 720p maximum"};
    case DownloadFormat::mp3:
        return {"mp3", "Audio MP3 · meilleure qualité"};
    }
    return {};
}

std::string lowercased(std::string_view text)
{
    std::string result(text);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char may hold.
    std::ranges::transform(result, result.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

bool isAcceptedLink(std::string_view text)
{
    // This grammar also admits relative references: "example.com/a" parses, but has no scheme and
    // is refused for that.
    const auto parsed = boost::urls::parse_uri_reference(text);
    if (!parsed || !parsed->has_scheme())
        return false;
    const std::string scheme = lowercased(parsed->scheme());
    if (scheme != "https" && scheme != "http")
        return false;
    if (!parsed->has_authority() || parsed->encoded_host().empty())
        return false;
    // Any user part counts, even an empty one ("https://@host"): links never carry credentials.
    if (parsed->has_userinfo() || parsed->has_password())
        return false;
    // Kept as a guard in case the parser ever lets these through.
    return text.find_first_of(std::string_view("\0\n\r", 3)) == std::string_view::npos;
}

// The part before the slash joins the best video with the best audio; the part after it falls back
// to a single file holding both. The question mark in "<=?" keeps formats whose height is unknown.
// MP3 has its own options in arguments() and does not come through here.
std::string_view selector(DownloadFormat format)
{
    switch (format) {
    case DownloadFormat::video1080:
        return "bv*[height<=?1080]+ba/b[height<=?1080]";
    case DownloadFormat::video720:
        return "bv*[height<=?720]+ba/b[height<=?720]";
    default:
        return "bv*+ba/b";
    }
}

} // namespace

std::string_view rawValue(DownloadFormat format)
{
    return formatInfo(format).rawValue;
}

std::string_view label(DownloadFormat format)
{
    return formatInfo(format).label;
}

// The comparison is exact: "mp3" is found, "MP3" is not.
std::optional<DownloadFormat> downloadFormatFromRawValue(std::string_view text)
{
    const auto found = std::ranges::find(allDownloadFormats, text,
                                         [](DownloadFormat format) { return rawValue(format); });
    if (found == allDownloadFormats.end())
        return std::nullopt;
    return *found;
}

std::string_view errorDescription(RequestError error)
{
    switch (error) {
    case RequestError::invalidURL:
        return "Colle un lien complet commençant par https:// ou http://.";
    case RequestError::missingFolder:
        return "Choisis un dossier où enregistrer ton fichier.";
    }
    return {};
}

// Applies the same trimming and checks as create(), which also has to parse the link as a Url and
// can still refuse it there.
bool isWebLink(std::string_view text)
{
    return isAcceptedLink(trimmed(text));
}

// Checks nothing itself; create() does so before it calls this.
DownloadRequest::DownloadRequest(Url url, Url folder, DownloadFormat format, bool playlist,
                                 std::optional<DownloadSection> section)
    : m_url(std::move(url)), m_folder(std::move(folder)), m_format(format), m_playlist(playlist),
      m_section(std::move(section))
{}

std::expected<DownloadRequest, RequestError>
DownloadRequest::create(std::string_view text, const Url& folder, DownloadFormat format,
                        bool playlist, std::optional<DownloadSection> section)
{
    const std::string_view link = trimmed(text);
    // The link is checked before the folder, so when both are wrong the error is about the link.
    if (!isAcceptedLink(link))
        return std::unexpected(RequestError::invalidURL);
    auto url = Url::parse(link);
    if (!url)
        return std::unexpected(RequestError::invalidURL);
    if (!folder.isFileUrl())
        return std::unexpected(RequestError::missingFolder);
    return DownloadRequest(std::move(*url), folder, format, playlist, std::move(section));
}

std::vector<std::string> DownloadRequest::arguments(const Url& engineFolder) const
{
    return arguments(engineFolder, DownloadPreferences());
}

std::vector<std::string> DownloadRequest::arguments(const Url& engineFolder,
                                                    const DownloadPreferences& preferences,
                                                    std::string_view aria2c) const
{
    const std::filesystem::path engines = engineFolder.path();
    // --ignore-config keeps a user's own engine settings from changing this list. The QX_ prefixes
    // set apart the lines to be read from the rest of the output, and the j conversion writes
    // their values as JSON, so a line break in a title is escaped. The title is cut to 180 bytes,
    // which leaves room for the id, suffix and extension under the usual 255-byte limit. Without
    // the section's suffix, an extract would share the full video's name and --no-overwrites could
    // skip it.
    std::vector<std::string> items{
        "--ignore-config",
        "--no-update",
        "--newline",
        "--no-colors",
        "--continue",
        "--no-overwrites",
        "--no-post-overwrites",
        "--retries",
        "3",
        "--fragment-retries",
        "3",
        "--socket-timeout",
        "30",
        "--concurrent-fragments",
        "4",
        "--ffmpeg-location",
        engines.string(),
        "--js-runtimes",
        "deno:" + (engines / "deno").string(),
        "--no-cache-dir",
        "--progress",
        "--progress-delta",
        "0.2",
        "--progress-template",
        "download:QX_PROGRESS:%(progress)j",
        "--print",
        "before_dl:QX_TITLE:%(title)j",
        "--print",
        "after_move:QX_FILE:%(filepath)j",
        "--no-simulate",
        // --print makes the engine quiet; its own stage messages are needed in the log.
        "--no-quiet",
        "--paths",
        m_folder.path().string(),
        "--output",
        "%(title).180B [%(id)s]" + (m_section ? m_section->nameSuffix() : std::string()) +
            ".%(ext)s",
    };
    if (m_format == DownloadFormat::mp3) {
        items.insert(items.end(),
                     {"--extract-audio", "--audio-format", "mp3", "--audio-quality", "0"});
    } else {
        // Resolution sorts first, so H.264 and AAC are preferred only among formats of equal
        // resolution. Merging covers separate streams, and remuxing covers a single file that is
        // not MP4.
        items.insert(items.end(), {"--format", std::string(selector(m_format)), "--format-sort",
                                   "res,vcodec:h264,acodec:aac,ext:mp4:m4a",
                                   "--merge-output-format", "mp4", "--remux-video", "mp4"});
    }
    // The preferences need the format because some of their options apply to video only.
    std::ranges::move(preferences.arguments(m_format, aria2c), std::back_inserter(items));
    // Forcing keyframes makes the engine re-encode at the cuts, so that the extract can begin and
    // end at the times asked for.
    if (m_section) {
        items.insert(items.end(), {"--download-sections", m_section->engineRange(),
                                   "--force-keyframes-at-cuts"});
    }
    if (m_playlist) {
        items.push_back("--yes-playlist");
    } else {
        // --no-playlist alone only picks the video when a link names both; a playlist link or a
        // page of several videos would still give every item.
        items.insert(items.end(), {"--no-playlist", "--playlist-items", "1"});
    }
    // After "--" everything is read as a link, even if it begins with a dash, so new options must
    // be added above.
    items.insert(items.end(), {"--", m_url.absoluteString()});
    return items;
}

} // namespace orvanto
