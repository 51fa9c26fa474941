#pragma once

#include "DownloadSection.h"
#include "Url.h"

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanto {

struct DownloadPreferences;

enum class DownloadFormat
{
    videoBest,
    video1080,
    video720,
    mp3
};

inline constexpr std::array<DownloadFormat, 4> allDownloadFormats{
    DownloadFormat::videoBest, DownloadFormat::video1080, DownloadFormat::video720,
    DownloadFormat::mp3};

// The raw value doubles as the format's id and as its stored setting.
std::string_view rawValue(DownloadFormat format);
std::string_view label(DownloadFormat format);
std::optional<DownloadFormat> downloadFormatFromRawValue(std::string_view text);

enum class RequestError
{
    invalidURL,
    missingFolder
};

std::string_view errorDescription(RequestError error);

// Whether the text, trimmed, is one link a request would take, and nothing else.
bool isWebLink(std::string_view text);

// A validated download; create() is the only way to make one.
class DownloadRequest
{
public:
    // A section is taken as it is: its own parse has checked it.
    static std::expected<DownloadRequest, RequestError>
    create(std::string_view text, const Url& folder, DownloadFormat format, bool playlist,
           std::optional<DownloadSection> section = std::nullopt);

    const Url& url() const { return m_url; }
    const Url& folder() const { return m_folder; }
    DownloadFormat format() const { return m_format; }
    bool playlist() const { return m_playlist; }
    const std::optional<DownloadSection>& section() const { return m_section; }

    // The engine's whole argument list, engine path excluded. Pure: looks at no file. The
    // preferences' options, then the section's, come before the playlist choice, "--" and the
    // link. A section also marks the file name, so that a whole download of the same media is
    // never overwritten by it or resumed into it.
    std::vector<std::string> arguments(const Url& engineFolder) const;
    std::vector<std::string> arguments(const Url& engineFolder,
                                       const DownloadPreferences& preferences,
                                       std::string_view aria2c = {}) const;

private:
    DownloadRequest(Url url, Url folder, DownloadFormat format, bool playlist,
                    std::optional<DownloadSection> section);

    Url m_url;
    Url m_folder;
    DownloadFormat m_format;
    bool m_playlist;
    std::optional<DownloadSection> m_section;
};

} // namespace orvanto
