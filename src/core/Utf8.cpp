#include "Utf8.h"

#include <cstdint>

namespace orvanto {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct Lead
{
    std::size_t length;      // of the whole sequence; 0 for a byte that cannot start one
    std::uint8_t secondLow;  // the range the second byte must lie in (it is narrower after
    std::uint8_t secondHigh; // E0, ED, F0 and F4); later bytes are 80..BF
};

Lead leadOf(std::uint8_t byte)
{
    if (byte < 0x80)
        return {1, 0, 0};
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, 0x80, 0xBF};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF};
    if (byte == 0xED)
        return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {3, 0x80, 0xBF};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4, 0x80, 0xBF};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// How many bytes from `at` belong to the sequence that starts there, as far as they are
// well-formed: the whole length for a good sequence, fewer for a maximal ill-formed subpart.
std::size_t wellFormedPrefix(std::string_view bytes, std::size_t at, const Lead& lead)
{
    std::size_t taken = 1;
    while (taken < lead.length && at + taken < bytes.size()) {
        const auto byte = static_cast<std::uint8_t>(bytes[at + taken]);
        const bool fits = taken == 1 ? byte >= lead.secondLow && byte <= lead.secondHigh
                                     : byte >= 0x80 && byte <= 0xBF;
        if (!fits)
            break;
        ++taken;
    }
    return taken;
}

} // namespace

std::string repairedUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Runs of ASCII go across in one piece.
        std::size_t ascii = at;
        while (ascii < bytes.size() && static_cast<std::uint8_t>(bytes[ascii]) < 0x80)
            ++ascii;
        out.append(bytes.substr(at, ascii - at));
        at = ascii;
        if (at == bytes.size())
            break;
        const Lead lead = leadOf(static_cast<std::uint8_t>(bytes[at]));
        if (lead.length == 0) {
            out.append(replacement);
            ++at;
            continue;
        }
        const std::size_t taken = wellFormedPrefix(bytes, at, lead);
        out.append(taken == lead.length ? bytes.substr(at, taken) : replacement);
        at += taken;
    }
    return out;
}

} // namespace orvanto
