/*
 * Picks the first unit in which the rounded count stays below 1000, working in whole numbers
 * scaled by the unit's decimals so that no floating-point error can creep in.
 */
#include "ByteCountText.h"

#include <array>
#include <string_view>

namespace orvanto {

namespace {

struct Unit
{
    std::string_view name;
    int decimals;
};

// The order counts: the entry at index i stands for 1000 to the power i + 1.
constexpr std::array<Unit, 6> units{
    {{"ko", 0}, {"Mo", 1}, {"Go", 2}, {"To", 2}, {"Po", 2}, {"Eo", 2}}};

constexpr std::string_view noBreakSpace = "\u00A0";

std::uint64_t power10(int exponent)
{
    std::uint64_t result = 1;
    while (exponent-- > 0)
        result *= 10;
    return result;
}

// With two decimals, 123 gives "1,23", 120 gives "1,2" and 105 gives "1,05", whose zero comes from
// the padding.
std::string decimalText(std::uint64_t scaled, int decimals)
{
    const std::uint64_t divisor = power10(decimals);
    std::string text = std::to_string(scaled / divisor);
    if (decimals == 0)
        return text;
    std::string fraction = std::to_string(scaled % divisor);
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        text += ',' + fraction;
    return text;
}

} // namespace

std::string byteCountText(std::int64_t bytes)
{
    // Negative counts end here too, so the cast to unsigned below is given 1000 or more.
    if (bytes < 1000) {
        const std::string_view unit = bytes <= 1 ? "octet" : "octets";
        return std::to_string(bytes) + std::string(noBreakSpace) + std::string(unit);
    }
    const auto count = static_cast<std::uint64_t>(bytes);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit& unit = units[i];
        const int exponent = 3 * static_cast<int>(i + 1);
        // Rounded to the unit's decimals; a result that reaches 1000 moves up one unit.
        const std::uint64_t divisor = power10(exponent - unit.decimals);
        // For 999500, "ko" gives 999 + 1 = 1000, which is too much; "Mo" then gives 9 + 1 = 10
        // tenths, hence "1 Mo".
        const std::uint64_t scaled = count / divisor + (count % divisor >= (divisor + 1) / 2);
        if (scaled < 1000 * power10(unit.decimals) || i + 1 == units.size())
            return decimalText(scaled, unit.decimals) + std::string(noBreakSpace) +
                   std::string(unit.name);
    }
    return {};
}

} // namespace orvanto
