/*
 * Strips white space from both ends of UTF-8 text without copying: the result is a view into the
 * caller's bytes and lives no longer than they do. Each pass measures the code point at one end,
 * decodes it, looks it up in a fixed table and stops at the first that is no space.
 */
#include "Trim.h"

#include <algorithm>
#include <array>

namespace orvanto {

namespace {

constexpr std::array<char32_t, 25> spaceCodePoints{
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

bool isSpace(char32_t c)
{
    return std::ranges::find(spaceCodePoints, c) != spaceCodePoints.end();
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Decodes the code point that fills `bytes` exactly; 0 when it is not one well-formed
// sequence (never a space, so trimming stops there).
char32_t decodeWhole(std::string_view bytes)
{
    const auto lead = static_cast<unsigned char>(bytes.front());
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 0;
    if (length == 0 || length != bytes.size())
        return 0;
    if (length == 1)
        return lead;
    // The lead byte's length bits are masked off, then each later byte adds six bits: C2 A0 gives
    // (0x02 << 6) | 0x20 = 0xA0, the no-break space.
    char32_t c = lead & (length == 2 ? 0x1F : 0x0F);
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!isContinuation(byte))
            return 0;
        c = (c << 6) | (byte & 0x3F);
    }
    return c;
}

std::size_t leadingLength(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text.front());
    // A byte that starts no sequence of up to three bytes counts as 1, and decodeWhole then
    // refuses it. One cut off by the end of the text is clipped below and fails the length check
    // there.
    const std::size_t length = lead < 0x80          ? 1
                               : (lead >> 5) == 0x6 ? 2
                               : (lead >> 4) == 0xE ? 3
                                                    : 1;
    return std::min(length, text.size());
}

std::size_t trailingLength(std::string_view text)
{
    // Steps back over continuation bytes towards the lead: for a text ending in E3 80 80 the count
    // goes 1, 2, 3.
    std::size_t length = 1;
    while (length < 3 && length < text.size() &&
           isContinuation(static_cast<unsigned char>(text[text.size() - length])))
        ++length;
    return length;
}

} // namespace

std::string_view trimmed(std::string_view utf8)
{
    // Spaces are at most three bytes long in UTF-8, so longer sequences never match.
    while (!utf8.empty()) {
        const std::size_t length = leadingLength(utf8);
        if (!isSpace(decodeWhole(utf8.substr(0, length))))
            break;
        utf8.remove_prefix(length);
    }
    while (!utf8.empty()) {
        const std::size_t length = trailingLength(utf8);
        if (!isSpace(decodeWhole(utf8.substr(utf8.size() - length))))
            break;
        utf8.remove_suffix(length);
    }
    return utf8;
}

} // namespace orvanto
