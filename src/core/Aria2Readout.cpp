/*
 * Parses one line by cutting pieces off the front of a string view: the helpers that take a
 * reference move it past what they read, and an empty optional means the text did not fit. An
 * unreadable amount rejects the whole line, while an unreadable speed or remaining time only
 * leaves that value empty.
 */
#include "Aria2Readout.h"

#include <array>
#include <charconv>
#include <utility>

namespace orvanto {

namespace {

// A number at the start of `text`, which is then moved past it.
std::optional<double> number(std::string_view& text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // On failure `text` is left where it was.
    if (error != std::errc() || value < 0)
        return std::nullopt;
    text.remove_prefix(std::size_t(end - text.data()));
    return value;
}

// "0B", "263KiB", "1.0MiB": aria2c's binary units.
std::optional<double> byteCount(std::string_view text)
{
    constexpr std::array<std::pair<std::string_view, double>, 5> units{
        {{"B", 1.0}, {"KiB", 0x1p10}, {"MiB", 0x1p20}, {"GiB", 0x1p30}, {"TiB", 0x1p40}}};
    // The number is cut off first, so what remains must be exactly a unit: "1.0MiB" gives 1.0 *
    // 1048576, and "1.0MiB/s" gives nothing.
    const std::optional<double> value = number(text);
    for (const auto& [unit, factor] : units) {
        if (value && text == unit)
            return *value * factor;
    }
    return std::nullopt;
}

// "3s", "2m5s", "1h2m3s".
std::optional<double> duration(std::string_view text)
{
    // Adds up the parts until the seconds, which must be there and come last: "2m5s" gives 120 + 5
    // = 125, while "2m" and "5s2m" give nothing.
    double seconds = 0;
    bool last = false;
    while (!text.empty() && !last) {
        const std::optional<double> value = number(text);
        if (!value || text.empty())
            return std::nullopt;
        const char unit = text.front();
        text.remove_prefix(1);
        if (unit == 'h')
            seconds += *value * 3600;
        else if (unit == 'm')
            seconds += *value * 60;
        else if (unit == 's')
            seconds += *value, last = true;
        else
            return std::nullopt;
    }
    return text.empty() && last ? std::optional(seconds) : std::nullopt;
}

// The next space-separated field of `text`, which is then moved past it.
std::string_view field(std::string_view& text)
{
    const std::size_t space = text.find(' ');
    const std::string_view head = text.substr(0, space);
    // The last field has no space after it and takes all the rest.
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    return head;
}

// "2.5MiB/8.0MiB(31%)", or "2.5MiB" while the size is unknown.
std::optional<EngineEvent::Progress> amount(std::string_view text)
{
    EngineEvent::Progress progress;
    const std::size_t open = text.find('(');
    // Without a percentage the amount is only checked, and the fraction is left unset.
    if (open == std::string_view::npos)
        return byteCount(text) ? std::optional(progress) : std::nullopt;
    std::string_view percent = text.substr(open + 1);
    const std::optional<double> share = number(percent);
    if (!share || percent != "%)" || *share > 100)
        return std::nullopt;
    // "31%)" gives 0.31.
    progress.fraction = *share / 100;
    return progress;
}

} // namespace

std::optional<EngineEvent::Progress> parseAria2Readout(std::string_view line)
{
    if (!line.starts_with("[#") || !line.ends_with(']'))
        return std::nullopt;
    // Drops "[#" and "]". The checks above ensure at least three characters, so the length cannot
    // wrap around.
    std::string_view rest = line.substr(2, line.size() - 3);
    field(rest); // the download's id
    std::optional<EngineEvent::Progress> progress = amount(field(rest));
    if (!progress)
        return std::nullopt;
    // Fields with other prefixes, such as "CN:8", are skipped, and the order does not matter.
    while (!rest.empty()) {
        const std::string_view item = field(rest);
        if (item.starts_with("DL:"))
            progress->speed = byteCount(item.substr(3));
        else if (item.starts_with("ETA:"))
            progress->eta = duration(item.substr(4));
    }
    return progress;
}

} // namespace orvanto
