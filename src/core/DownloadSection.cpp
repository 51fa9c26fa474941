/*
 * Turns the two typed ends of an excerpt into a checked DownloadSection, then renders it for the
 * engine and for the file name. parse() trims both texts, has parseTime() read the ones that are
 * not blank, and compares the ends before it lets a section out. engineRange() writes plain
 * seconds, while nameSuffix() goes through timeText() to get a readable clock form.
 */
#include "DownloadSection.h"

#include "Trim.h"

#include <charconv>
#include <cstdio>
#include <ranges>
#include <vector>

namespace orvanto {

namespace {

// Whole seconds from "h:mm:ss", "m:ss" or "s"; minutes and seconds after a colon are two
// digits below 60. Blank gives 0 fields, which the caller tells apart.
std::optional<long> parseTime(std::string_view text)
{
    std::vector<std::string_view> fields;
    for (const auto field : std::views::split(text, ':'))
        fields.emplace_back(field.begin(), field.end());
    if (fields.size() > 3)
        return std::nullopt;
    long total = 0;
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const std::string_view field = fields[index];
        const bool leading = index == 0;
        // Only the first field may have other than two digits. The cap of nine characters keeps a
        // value below a billion, so from_chars cannot run out of range.
        if (field.empty() || (!leading && field.size() != 2) || field.size() > 9)
            return std::nullopt;
        long value = 0;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        // from_chars reads a minus sign and stops quietly at the first foreign character, hence
        // the tests on the sign and on the end: "12a" and "-5" both fail.
        if (error != std::errc() || end != field.data() + field.size() || value < 0 ||
            (!leading && value >= 60))
            return std::nullopt;
        // "1:02:30" runs through 1, 62 and 3750.
        total = total * 60 + value;
    }
    return total;
}

} // namespace

std::string_view errorDescription(SectionError error)
{
    switch (error) {
    case SectionError::startNotATime:
        return "Écris le début de l’extrait sous la forme h:mm:ss, m:ss ou en secondes.";
    case SectionError::endNotATime:
        return "Écris la fin de l’extrait sous la forme h:mm:ss, m:ss ou en secondes.";
    case SectionError::endNotAfterStart:
        return "La fin de l’extrait doit venir après son début.";
    }
    return {};
}

std::expected<std::optional<DownloadSection>, SectionError>
DownloadSection::parse(std::string_view startText, std::string_view endText)
{
    startText = trimmed(startText);
    endText = trimmed(endText);
    DownloadSection section;
    // A blank text skips the assignment and leaves the end unset, which is not an error; a failed
    // parse assigns nothing and is one.
    if (!startText.empty() && !(section.start = parseTime(startText)))
        return std::unexpected(SectionError::startNotATime);
    if (!endText.empty() && !(section.end = parseTime(endText)))
        return std::unexpected(SectionError::endNotATime);
    if (!section.start && !section.end)
        return std::nullopt;
    // A missing start counts as 0, so an end of "0" alone is refused, as is an end equal to its
    // start.
    if (section.end && *section.end <= section.start.value_or(0))
        return std::unexpected(SectionError::endNotAfterStart);
    return section;
}

std::string DownloadSection::engineRange() const
{
    return '*' + std::to_string(start.value_or(0)) + '-' +
           (end ? std::to_string(*end) : std::string("inf"));
}

std::string DownloadSection::nameSuffix() const
{
    return " (extrait " + timeText(start.value_or(0)) + "–" + (end ? timeText(*end) : "fin") + ')';
}

std::string timeText(long seconds)
{
    char text[32];
    // 150 gives "2:30"; 3750 gives "1:02:30", the minutes being 62 % 60.
    if (seconds < 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    return text;
}

} // namespace orvanto
