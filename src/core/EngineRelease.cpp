/*
 * Answers three questions about an engine release: which of two versions is newer, which checksum
 * a list publishes for a file, and whether gpgv reported a signature by a given key. The functions
 * work on text already in memory and share no state. Text that lacks the expected form gives
 * nothing or false.
 */
#include "EngineRelease.h"

#include "EngineAge.h"

#include <algorithm>
#include <charconv>
#include <ranges>
#include <tuple>
#include <vector>

namespace orvanto {

namespace {

// The release date and the nightly build number (0 for a stable release).
std::optional<std::tuple<std::chrono::sys_days, unsigned long long>>
versionKey(std::string_view version)
{
    const auto date = engineReleaseDate(version);
    if (!date)
        return std::nullopt;
    unsigned long long build = 0;
    if (version.size() > 10) {
        // engineReleaseDate() has already required a dot at index 10, so the build number starts
        // at 11. "2026.08.19." with nothing after the dot is refused.
        const std::string_view digits = version.substr(11);
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), build);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
    }
    // Tuples compare the date first, then the build: "2026.08.19" comes before
    // "2026.08.19.123456", and both before "2026.08.20".
    return std::tuple{*date, build};
}

bool isLowerHex(std::string_view text)
{
    return std::ranges::all_of(
        text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> result;
    for (const auto part : std::views::split(line, ' ')) {
        // Repeated spaces give empty parts, which would shift the word positions that signedBy()
        // relies on.
        if (!part.empty())
            result.emplace_back(part.begin(), part.end());
    }
    return result;
}

} // namespace

std::optional<std::strong_ordering> compareEngineVersions(std::string_view left,
                                                          std::string_view right)
{
    const auto a = versionKey(left);
    const auto b = versionKey(right);
    if (!a || !b)
        return std::nullopt;
    return *a <=> *b;
}

std::optional<std::string> publishedChecksum(std::string_view list, std::string_view file)
{
    for (const auto part : std::views::split(list, '\n')) {
        std::string_view line(part.begin(), part.end());
        // Lists with CRLF line ends would otherwise keep the '\r' in the file name and never
        // match.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // "<64 hex><space><space or *><name>"
        if (line.size() < 67 || line[64] != ' ' || (line[65] != ' ' && line[65] != '*'))
            continue;
        std::string hash(line.substr(0, 64));
        std::ranges::transform(hash, hash.begin(), [](char c) {
            return c >= 'A' && c <= 'F' ? char(c - 'A' + 'a') : c;
        });
        // The whole name must match, so a longer name that begins with `file` is passed over. A
        // line with a bad hash does not end the search.
        if (line.substr(66) == file && isLowerHex(hash))
            return hash;
    }
    return std::nullopt;
}

bool signedBy(std::string_view gpgvStatus, std::string_view fingerprint)
{
    if (fingerprint.empty())
        return false;
    for (const auto part : std::views::split(gpgvStatus, '\n')) {
        // A signature made with a subkey has that subkey's fingerprint in the third word and the
        // primary key's in the last, so either may match. The comparison is exact, letter case
        // included.
        const auto words = fields(std::string_view(part.begin(), part.end()));
        // VALIDSIG <key fingerprint> … <primary key fingerprint>
        if (words.size() >= 3 && words[0] == "[GNUPG:]" && words[1] == "VALIDSIG" &&
            (words[2] == fingerprint || words.back() == fingerprint))
            return true;
    }
    return false;
}

} // namespace orvanto
