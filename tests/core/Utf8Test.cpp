/*
 * Runs repairedUtf8 over byte strings and compares the result with the expected text, one named
 * test per Case. Well-formed input, including a byte-order mark, must come back unchanged.
 * Ill-formed bytes become U+FFFD, and the cases fix how many of them.
 */
#include "Utf8.h"

#include <gtest/gtest.h>

using orvanto::repairedUtf8;

namespace {

constexpr std::string_view fffd = "\xEF\xBF\xBD";

struct Case
{
    const char* name;
    std::string_view bytes;
    std::string expected;
};

class Utf8Repair : public testing::TestWithParam<Case>
{};

// E2 82 could begin a valid character, so the pair gives one U+FFFD. E0 cannot be followed by 80,
// so E0 80 AF gives three.
TEST_P(Utf8Repair, replacesEachMaximalIllFormedSubpartOnce)
{
    EXPECT_EQ(repairedUtf8(GetParam().bytes), GetParam().expected);
}

const std::string r(fffd);

// Some literals are split because a hex escape would otherwise swallow a following A or b as
// another digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Repair,
    testing::Values(Case{"ascii", "plain line", "plain line"},
                    Case{"accents and symbols", "\xC3\xA9t\xC3\xA9 \xE2\x80\x99 \xF0\x9F\x8E\xAC",
                         "\xC3\xA9t\xC3\xA9 \xE2\x80\x99 \xF0\x9F\x8E\xAC"},
                    Case{"byte-order mark kept", "\xEF\xBB\xBFQX_TITLE:\"a\"",
                         "\xEF\xBB\xBFQX_TITLE:\"a\""},
                    Case{"truncated three-byte sequence",
                         "\xE2\x82"
                         "A",
                         r + "A"},
                    Case{"lead then a lead", "\xC3\x28", r + "("},
                    Case{"lone continuation bytes",
                         "a\x80\xBF"
                         "b",
                         "a" + r + r + "b"},
                    Case{"overlong two-byte lead", "\xC0\xAF", r + r},
                    Case{"overlong three-byte", "\xE0\x80\xAF", r + r + r},
                    Case{"surrogate", "\xED\xA0\x80", r + r + r},
                    Case{"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
                    Case{"never a lead", "\xF5\xFF", r + r},
                    Case{"four-byte cut short at the end", "x\xF0\x9F\x8E", "x" + r},
                    Case{"empty", "", ""}),
    [](const testing::TestParamInfo<Case>& info) {
        // Test names may hold only letters, digits and underscores.
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
