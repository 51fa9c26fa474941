/*
 * Reads the date at the head of an engine version and words its distance from a given day in
 * French. versionWithAge() joins the two steps and falls back to the bare version when
 * engineReleaseDate() finds no date. Today comes in as an argument, so the results depend on the
 * arguments alone.
 */
#include "EngineAge.h"

#include <charconv>

namespace orvanto {

namespace {

std::optional<int> number(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string counted(long count, std::string_view one, std::string_view many)
{
    return "il y a " + std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

} // namespace

std::optional<std::chrono::sys_days> engineReleaseDate(std::string_view version)
{
    // The length test comes first, as it makes the indexing and the substr calls below valid. Past
    // ten characters, a dot must follow the day.
    if (version.size() < 10 || version[4] != '.' || version[7] != '.' ||
        (version.size() > 10 && version[10] != '.'))
        return std::nullopt;
    const auto year = number(version.substr(0, 4));
    const auto month = number(version.substr(5, 2));
    const auto day = number(version.substr(8, 2));
    if (!year || !month || !day)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(unsigned(*month)),
                                           std::chrono::day(unsigned(*day))};
    // Three numbers may still name no day: "2026.02.30" stops here.
    if (!date.ok())
        return std::nullopt;
    return std::chrono::sys_days(date);
}

std::string ageText(std::chrono::sys_days released, std::chrono::sys_days today)
{
    const long days = (today - released).count();
    // A release date later than today also lands here.
    if (days < 1)
        return "aujourd’hui";
    if (days < 31)
        return counted(days, "jour", "jours");
    // Months are blocks of 30 days, rounded down: 45 days read as 1 month and 364 as 12.
    if (days < 365)
        return counted(days / 30, "mois", "mois");
    return counted(days / 365, "an", "ans");
}

std::string versionWithAge(std::string_view version, std::chrono::sys_days today)
{
    const auto released = engineReleaseDate(version);
    if (!released)
        return std::string(version);
    return std::string(version) + ", " + ageText(*released, today);
}

} // namespace orvanto
