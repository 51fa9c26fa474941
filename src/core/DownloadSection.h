#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace orvanto {

enum class SectionError
{
    startNotATime,
    endNotATime,
    endNotAfterStart
};

std::string_view errorDescription(SectionError error);

// Only part of the media, from `start` to `end` in whole seconds; at least one of the two is
// set. A missing start is the beginning, a missing end the media's end.
struct DownloadSection
{
    std::optional<long> start;
    std::optional<long> end;

    // From the two fields as typed, each "h:mm:ss", "m:ss", a number of seconds or blank.
    // Nothing when both are blank.
    static std::expected<std::optional<DownloadSection>, SectionError>
    parse(std::string_view startText, std::string_view endText);

    // The engine's --download-sections value: "*60-150", "*0-150", "*60-inf".
    std::string engineRange() const;
    // What the file name says before its extension: " (extrait 1:00–2:30)"; a missing end
    // reads "fin".
    std::string nameSuffix() const;

    friend bool operator==(const DownloadSection&, const DownloadSection&) = default;
};

// A time as "m:ss" under an hour, else "h:mm:ss".
std::string timeText(long seconds);

} // namespace orvanto
