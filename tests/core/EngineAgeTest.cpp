/*
 * Checks that an engine version is read as a release date and that the time since that date is
 * told in French. Today's date is passed in, so the results do not depend on the clock of the
 * machine running the tests.
 */
#include "EngineAge.h"

#include <gtest/gtest.h>

using namespace orvanto;
using namespace std::chrono;

TEST(EngineAge, ReleaseDateFromTheVersion)
{
    EXPECT_EQ(engineReleaseDate("2026.08.19"), sys_days(2026y / August / 19));
    EXPECT_EQ(engineReleaseDate("2026.08.19.123456"), sys_days(2026y / August / 19));
    // Unpadded months, days the calendar lacks and text after the day without a dot are all
    // refused.
    for (const char* version : {"", "2026.8.19", "2026.02.30", "2026.08.19x", "n7.1", "5.1.6"})
        EXPECT_EQ(engineReleaseDate(version), std::nullopt) << version;
}

TEST(EngineAge, FrenchAge)
{
    // Ages round down: 16 December is 119 days on and gives 3 months, not 4. Day 30 is still told
    // in days, and day 364 still in months.
    const sys_days released = 2026y / August / 19;
    const std::vector<std::pair<sys_days, std::string>> rows{
        {released, "aujourd’hui"},
        {released - days(3), "aujourd’hui"}, // a clock behind the release
        {released + days(1), "il y a 1 jour"},
        {released + days(30), "il y a 30 jours"},
        {released + days(31), "il y a 1 mois"},
        {2026y / December / 16, "il y a 3 mois"},
        {released + days(364), "il y a 12 mois"},
        {released + days(365), "il y a 1 an"},
        {released + days(800), "il y a 2 ans"},
    };
    for (const auto& [today, text] : rows)
        EXPECT_EQ(ageText(released, today), text);
}
