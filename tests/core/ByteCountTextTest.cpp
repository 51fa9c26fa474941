#include "ByteCountText.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvanto;

TEST(ByteCountText, FrenchDecimalUnits)
{
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {0, "0\u00A0octet"},
        {1, "1\u00A0octet"},
        {2, "2\u00A0octets"},
        {999, "999\u00A0octets"},
        {1000, "1\u00A0ko"},
        {1499, "1\u00A0ko"},
        {1500, "2\u00A0ko"},
        {12345, "12\u00A0ko"},
        {999499, "999\u00A0ko"},
        {999999, "1\u00A0Mo"},
        {1000000, "1\u00A0Mo"},
        {1234567, "1,2\u00A0Mo"},
        {1250000, "1,3\u00A0Mo"},
        {999950000, "1\u00A0Go"},
        {1234567890, "1,23\u00A0Go"},
        {1205000000, "1,21\u00A0Go"},
        {1234567890123, "1,23\u00A0To"},
        {std::numeric_limits<std::int64_t>::max(), "9,22\u00A0Eo"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(byteCountText(bytes), text) << bytes;
}
