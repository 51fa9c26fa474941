/*
 * Checks how a pair of typed times becomes an extract of a video, and how that extract reaches the
 * engine's command line. The first test goes from text to a section or an error, the second from a
 * section to its range and its file name suffix. The last one builds two requests that differ only
 * by the section and compares their arguments item by item. Bounds are held in seconds, and an
 * absent bound stands for the video's own start or end.
 */
#include "DownloadSection.h"

#include "DownloadPreferences.h"
#include "DownloadRequest.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvanto;

namespace {

struct SectionCase
{
    // Text as typed: blanks around a time are ignored, and a bound made of blanks alone counts as
    // absent.
    const char* start;
    const char* end;
    // Also empty when both bounds are blank: that row succeeds and yields no section.
    std::optional<DownloadSection> section; // when valid
    std::optional<SectionError> error;
};

} // namespace

TEST(DownloadSection, ParsesTheThreeFormsAndRefusesTheRest)
{
    using S = DownloadSection;
    // 1:02:03 is 3600 + 120 + 3 = 3723. Only the leading field may pass 59, so 75:00 gives 4500
    // while 1:60 is refused, and the fields after it need two digits, which rules out 1:5. Bounds
    // are compared as seconds, not as text: 1:00 and 60 are equal, and an end equal to the start
    // is refused. An absent start counts as 0, so an end of 0 alone fails too.
    const std::vector<SectionCase> cases{
        {"", "  ", std::nullopt, std::nullopt},
        {"1:00", "2:30", S{60, 150}, std::nullopt},
        {" 90 ", "", S{90, std::nullopt}, std::nullopt},
        {"", "1:02:03", S{std::nullopt, 3723}, std::nullopt},
        {"0:00", "0:01", S{0, 1}, std::nullopt},
        {"75:00", "", S{4500, std::nullopt}, std::nullopt}, // minutes past 59 lead the text
        {"1:5", "", std::nullopt, SectionError::startNotATime},
        {"1:60", "", std::nullopt, SectionError::startNotATime},
        {"1:00:00:00", "", std::nullopt, SectionError::startNotATime},
        {"-5", "", std::nullopt, SectionError::startNotATime},
        {"1,5", "", std::nullopt, SectionError::startNotATime},
        {"1 min", "", std::nullopt, SectionError::startNotATime},
        {":30", "", std::nullopt, SectionError::startNotATime},
        {"99999999999999999999", "", std::nullopt, SectionError::startNotATime},
        {"", "deux", std::nullopt, SectionError::endNotATime},
        {"abc", "def", std::nullopt, SectionError::startNotATime}, // the start is told first
        {"2:30", "1:00", std::nullopt, SectionError::endNotAfterStart},
        {"1:00", "60", std::nullopt, SectionError::endNotAfterStart},
        {"", "0", std::nullopt, SectionError::endNotAfterStart},
    };
    for (const SectionCase& c : cases) {
        const auto parsed = DownloadSection::parse(c.start, c.end);
        if (c.error) {
            // The assertion leaves the test before error() is read from a result that holds no
            // error; the rows after it are then not run.
            ASSERT_FALSE(parsed.has_value()) << c.start << " / " << c.end;
            EXPECT_EQ(parsed.error(), *c.error) << c.start << " / " << c.end;
        } else {
            ASSERT_TRUE(parsed.has_value()) << c.start << " / " << c.end;
            EXPECT_EQ(*parsed, c.section) << c.start << " / " << c.end;
        }
    }
    EXPECT_EQ(errorDescription(SectionError::endNotAfterStart),
              "La fin de l’extrait doit venir après son début.");
}

TEST(DownloadSection, EngineRangeAndFileName)
{
    // The range spells out both bounds, 0 for an absent start and inf for an absent end. The
    // parentheses around each braced section keep its comma from splitting the macro's arguments.
    EXPECT_EQ((DownloadSection{60, 150}.engineRange()), "*60-150");
    EXPECT_EQ((DownloadSection{std::nullopt, 150}.engineRange()), "*0-150");
    EXPECT_EQ((DownloadSection{60, std::nullopt}.engineRange()), "*60-inf");
    // Hours show only when there are some, and the leading field is not padded: 3723 reads 1:02:03
    // and 9 reads 0:09.
    EXPECT_EQ((DownloadSection{60, 150}.nameSuffix()), " (extrait 1:00–2:30)");
    EXPECT_EQ((DownloadSection{3723, std::nullopt}.nameSuffix()), " (extrait 1:02:03–fin)");
    EXPECT_EQ((DownloadSection{std::nullopt, 9}.nameSuffix()), " (extrait 0:00–0:09)");
}

// The section's three items follow the preferences' options, right before the playlist
// choice; only the file name template changes besides.
TEST(Arguments, SectionComesAfterThePreferencesAndMarksTheFileName)
{
    using Items = std::vector<std::string>;
    const Url engines = Url::fileUrl("/opt/orvanto/engines");
    const DownloadPreferences tags{.browserSession = "", .embedTags = true};
    for (const DownloadFormat format : allDownloadFormats) {
        const auto whole =
            DownloadRequest::create("https://video.example/v", Url::fileUrl("/tmp"), format, false);
        const auto part = DownloadRequest::create("https://video.example/v", Url::fileUrl("/tmp"),
                                                  format, false, DownloadSection{60, 150});
        const Items plain = whole->arguments(engines, tags);
        const Items items = part->arguments(engines, tags);
        // Derived from the request without a section, so the test holds for each format whatever
        // options that format brings. The template is the item right after --output.
        Items expected = plain;
        *(std::ranges::find(expected, "--output") + 1) =
            "%(title).180B [%(id)s] (extrait 1:00–2:30).%(ext)s";
        // The playlist choice opens the last five items of the plain list, so adding or removing
        // an option at the tail means changing this count.
        expected.insert(expected.end() - 5,
                        {"--download-sections", "*60-150", "--force-keyframes-at-cuts"});
        EXPECT_EQ(items, expected) << rawValue(format);
    }
}
