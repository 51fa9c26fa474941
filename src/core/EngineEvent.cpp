/*
 * Classifies one line of engine output as a title, a file path, a progress record or plain text.
 * EngineEvent::parse() sends lines with the "QX_" prefix to markedEvent(), which strips the marker
 * and runs the rest through a streaming JSON parser whose callbacks fill a PayloadHandler. The
 * handler's root kind must fit the marker: a string for a title or file, an object for progress.
 * What is not recognised there is tried as an aria2 readout and ends as a Line.
 */
#include "EngineEvent.h"

#include "Aria2Readout.h"

#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace orvanto {

namespace json = boost::json;

namespace {

constexpr std::string_view progressMarker = "QX_PROGRESS:";

struct Marker
{
    std::string_view text;
    bool isFile;
};

constexpr std::array<Marker, 2> markers{{{"QX_TITLE:", false}, {"QX_FILE:", true}}};

// The values up to eta index both memberNames and PayloadHandler::members, so a new member goes
// before memberCount and at the same place in memberNames. otherMember lies past the arrays and
// must never be used as an index.
enum Member
{
    downloaded,
    total,
    totalEstimate,
    speed,
    eta,
    memberCount,
    otherMember
};

constexpr std::array<std::string_view, memberCount> memberNames{
    "downloaded_bytes", "total_bytes", "total_bytes_estimate", "speed", "eta"};

enum class RootKind
{
    none,
    string,
    object,
    other
};

// Streams a payload without building a document: keeps a top-level string, or the five
// progress members of a top-level object. Progress lines are hot, so nothing is allocated
// for them.
struct PayloadHandler
{
    // basic_parser requires its handler to declare these four limits; the maximum value means that
    // none of them cuts a payload short.
    static constexpr std::size_t max_object_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_key_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_string_size = std::numeric_limits<std::size_t>::max();

    RootKind root = RootKind::none;
    std::string text;
    std::array<std::optional<double>, memberCount> members;

    // Number of containers open around the current value: 0 for the root, 1 for a direct member of
    // a root object.
    int depth = 0;
    // The member that the last key named. A nested key resets it to otherMember, and the next key
    // at depth 1 sets it anew.
    Member member = otherMember;
    // Collects a key that may arrive in pieces. The longest name looked for,
    // "total_bytes_estimate", has 20 characters, so a key that overflows the 24 cannot be one of
    // them.
    std::array<char, 24> key{};
    std::size_t keySize = 0;

    // A scalar at the top or directly in the top-level object.
    void scalar(RootKind kind, std::optional<double> number)
    {
        // A known member whose value is no finite number is stored as absent, which also clears
        // what an earlier duplicate of the key had set.
        if (depth == 0)
            root = kind;
        else if (depth == 1 && member != otherMember)
            members[member] = number && std::isfinite(*number) ? number : std::nullopt;
    }

    bool openContainer(RootKind kind)
    {
        // Recorded before the depth grows, so that the container counts as a value of its parent:
        // the root gets its kind, and an "eta" holding an object becomes absent.
        scalar(kind, std::nullopt);
        ++depth;
        return true;
    }

    bool on_document_begin(json::error_code&) { return true; }
    bool on_document_end(json::error_code&) { return true; }
    bool on_object_begin(json::error_code&) { return openContainer(RootKind::object); }
    bool on_object_end(std::size_t, json::error_code&) { return --depth, true; }
    bool on_array_begin(json::error_code&) { return openContainer(RootKind::other); }
    bool on_array_end(std::size_t, json::error_code&) { return --depth, true; }

    bool on_key_part(json::string_view part, std::size_t, json::error_code&)
    {
        if (depth == 1 && keySize + part.size() <= key.size())
            std::ranges::copy(part, key.begin() + keySize);
        // The size grows even when the piece was not copied; on_key() then sees that the key is
        // too long and ignores the incomplete buffer.
        keySize += part.size();
        return true;
    }
    bool on_key(json::string_view part, std::size_t size, json::error_code& error)
    {
        // The parser hands the last piece, or a whole short key, to on_key() alone, so it has to
        // be added here.
        on_key_part(part, size, error);
        member = otherMember;
        if (depth == 1 && keySize <= key.size()) {
            const std::string_view name(key.data(), keySize);
            const auto found = std::ranges::find(memberNames, name);
            if (found != memberNames.end())
                member = static_cast<Member>(found - memberNames.begin());
        }
        keySize = 0;
        return true;
    }

    bool on_string_part(json::string_view part, std::size_t, json::error_code&)
    {
        // Strings inside containers are dropped, which keeps progress records free of allocations.
        if (depth == 0)
            text.append(part.data(), part.size());
        return true;
    }
    bool on_string(json::string_view part, std::size_t size, json::error_code& error)
    {
        on_string_part(part, size, error);
        scalar(RootKind::string, std::nullopt);
        return true;
    }

    bool on_number_part(json::string_view, json::error_code&) { return true; }
    bool on_int64(std::int64_t n, json::string_view, json::error_code&)
    {
        return scalar(RootKind::other, static_cast<double>(n)), true;
    }
    bool on_uint64(std::uint64_t n, json::string_view, json::error_code&)
    {
        return scalar(RootKind::other, static_cast<double>(n)), true;
    }
    bool on_double(double n, json::string_view, json::error_code&)
    {
        return scalar(RootKind::other, n), true;
    }
    // The engine's records come from a reader that hands booleans over as 1 and 0.
    bool on_bool(bool b, json::error_code&) { return scalar(RootKind::other, b ? 1.0 : 0.0), true; }
    bool on_null(json::error_code&) { return scalar(RootKind::other, std::nullopt), true; }
    bool on_comment_part(json::string_view, json::error_code&) { return true; }
    bool on_comment(json::string_view, json::error_code&) { return true; }
};

// The handler of a complete, valid JSON text, or nothing.
std::optional<PayloadHandler> readPayload(std::string_view payload)
{
    json::basic_parser<PayloadHandler> parser{json::parse_options{}};
    json::error_code error;
    // The first argument says that no more input will follow, so a truncated text is an error and
    // not a pause. The parser stops without error at the end of a complete value; comparing the
    // consumed length catches anything left behind it.
    const std::size_t used = parser.write_some(false, payload.data(), payload.size(), error);
    if (error || !parser.done() || used != payload.size())
        return std::nullopt;
    return std::move(parser.handler());
}

EngineEvent::Progress progress(const PayloadHandler& record)
{
    const auto& m = record.members;
    // The exact total wins over the estimate. With 512 bytes of 2048 the share is 0.25; with 1100
    // of an estimated 1000 the clamp holds it at 1.
    const std::optional<double> totalBytes = m[total] ? m[total] : m[totalEstimate];
    std::optional<double> fraction;
    if (m[downloaded] && totalBytes && *totalBytes > 0)
        fraction = std::clamp(*m[downloaded] / *totalBytes, 0.0, 1.0);
    return {fraction, m[speed], m[eta]};
}

std::optional<EngineEvent> markedEvent(std::string_view line)
{
    for (const Marker& marker : markers) {
        if (!line.starts_with(marker.text))
            continue;
        // A payload that is broken or not a string lets the search go on, and the line ends up
        // with no marked event.
        auto payload = readPayload(line.substr(marker.text.size()));
        if (payload && payload->root == RootKind::string) {
            if (marker.isFile)
                return EngineEvent{EngineEvent::File{std::move(payload->text)}};
            return EngineEvent{EngineEvent::Title{std::move(payload->text)}};
        }
    }
    if (line.starts_with(progressMarker)) {
        const auto payload = readPayload(line.substr(progressMarker.size()));
        if (payload && payload->root == RootKind::object)
            return EngineEvent{progress(*payload)};
    }
    return std::nullopt;
}

} // namespace

EngineEvent EngineEvent::parse(std::string_view line)
{
    if (line.starts_with("QX_")) {
        // An unusable payload is no failure: the line carries on to the tests below.
        if (auto event = markedEvent(line))
            return std::move(*event);
    }
    if (auto readout = parseAria2Readout(line))
        return {*readout};
    return {Line{std::string(line)}};
}

} // namespace orvanto
