/*
 * Checks how one line of engine output becomes a title, file, progress or plain line event. Two
 * syntaxes feed the same parser: QX_ markers followed by JSON, and aria2c's bracketed readout.
 * What fits neither comes back as a Line with its text unchanged, so parsing has no separate error
 * result. The parameterised suites pair handwritten input with the expected event, and the last
 * tests run the logs of a fixture folder through the same call.
 */
#include "EngineEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace orvanto;

namespace {

using Progress = EngineEvent::Progress;
constexpr auto none = std::nullopt;

// This builder and the three below let a row state its outcome in one call; the payload's type
// selects the alternative held by the event.
EngineEvent title(std::string text)
{
    return {EngineEvent::Title{std::move(text)}};
}
EngineEvent file(std::string path)
{
    return {EngineEvent::File{std::move(path)}};
}
EngineEvent line(std::string text)
{
    return {EngineEvent::Line{std::move(text)}};
}
// The fraction runs from 0 to 1, speed is in bytes per second and eta in seconds, each absent on
// its own when unknown. For aria2c, units are powers of 1024, so DL:262KiB gives 262 * 1024, and
// 1m3s gives 63. Its fraction is the printed percentage, not the ratio of the sizes:
// 263KiB/1.0MiB(25%) gives exactly 0.25.
EngineEvent progress(std::optional<double> fraction, std::optional<double> speed,
                     std::optional<double> eta)
{
    return {Progress{fraction, speed, eta}};
}

struct ParseCase
{
    // Becomes the end of the test's name, so it must be unique within its suite and use only
    // letters, digits and underscores.
    const char* name;
    std::string input;
    EngineEvent expected;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. Without it, a failure would print the bytes of the struct instead of the input.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.input;
}

// Shared by the suites below, whose rules differ in places: JSON progress beyond the total is
// clamped to 1, whereas an aria2c percentage above 100 turns the whole line into plain text.
class Parse : public testing::TestWithParam<ParseCase>
{};

TEST_P(Parse, ClassifiesTheLine)
{
    const ParseCase& c = GetParam();
    EXPECT_EQ(EngineEvent::parse(c.input), c.expected);
}

// For input that must come back untouched: the text serves both as input and as expected line, so
// the two cannot drift apart.
#define SAME_LINE(name, text)                                                                      \
    ParseCase                                                                                      \
    {                                                                                              \
        name, text, line(text)                                                                     \
    }

// A marker counts only in capitals and at the very start of the line, and its value must be a JSON
// string; null, a number, an object or an array leaves a plain line. Blanks are accepted around
// the JSON but not before the marker. An empty string is still a title.
INSTANTIATE_TEST_SUITE_P(
    Markers, Parse,
    testing::Values(ParseCase{"titleWithEscapes", R"(QX_TITLE:"Say \"hi\" \u00e0 Paris \u2013 ok")",
                              title("Say \"hi\" à Paris – ok")},
                    ParseCase{"emptyTitle", R"(QX_TITLE:"")", title("")},
                    ParseCase{"titleWithBlanksAroundJson", R"(QX_TITLE: "x" )", title("x")},
                    SAME_LINE("nullTitle", "QX_TITLE:null"),
                    SAME_LINE("numberTitle", "QX_TITLE:42"),
                    SAME_LINE("objectTitle", R"(QX_TITLE:{"a":"b"})"),
                    SAME_LINE("nothingAfterTitle", "QX_TITLE:"),
                    SAME_LINE("unquotedTitle", "QX_TITLE:hello"),
                    ParseCase{"file", R"(QX_FILE:"/home/user/Mes vid\u00e9os [test]/a [b].mp4")",
                              file("/home/user/Mes vidéos [test]/a [b].mp4")},
                    SAME_LINE("arrayFile", R"(QX_FILE:["/a"])"),
                    SAME_LINE("lowerCaseMarker", R"(qx_title:"x")"),
                    SAME_LINE("blankBeforeMarker", R"( QX_TITLE:"x")"),
                    SAME_LINE("plainMessage", "[download] Destination: /home/user/clip.mp4"),
                    SAME_LINE("otherMarker", R"(QX_OTHER:"x")")),
    [](const auto& info) { return info.param.name; });

// The fraction is downloaded over total: 50 of 200 gives 0.25. The estimate replaces a total that
// is null or a string, but a total of 0 is taken as it is and gives no fraction. A field of the
// wrong type, or one too large for a double such as 1e400, is absent while the event stands;
// booleans count as 1 and 0. Only broken JSON, or a value that is not an object, sends the whole
// line back as plain text.
INSTANTIATE_TEST_SUITE_P(
    Progress, Parse,
    testing::Values(
        ParseCase{"quarter", R"(QX_PROGRESS:{"downloaded_bytes":50,"total_bytes":200})",
                  progress(0.25, none, none)},
        ParseCase{
            "estimateWhenTotalNull",
            R"(QX_PROGRESS:{"downloaded_bytes":50,"total_bytes":null,"total_bytes_estimate":100})",
            progress(0.5, none, none)},
        ParseCase{
            "estimateWhenTotalString",
            R"(QX_PROGRESS:{"downloaded_bytes":50,"total_bytes":"200","total_bytes_estimate":100})",
            progress(0.5, none, none)},
        ParseCase{
            "zeroTotalIgnoresEstimate",
            R"(QX_PROGRESS:{"downloaded_bytes":50,"total_bytes":0,"total_bytes_estimate":100})",
            progress(none, none, none)},
        ParseCase{"negativeTotal", R"(QX_PROGRESS:{"downloaded_bytes":50,"total_bytes":-5})",
                  progress(none, none, none)},
        ParseCase{"clampedAbove", R"(QX_PROGRESS:{"downloaded_bytes":300,"total_bytes":200})",
                  progress(1.0, none, none)},
        ParseCase{"clampedBelow", R"(QX_PROGRESS:{"downloaded_bytes":-3,"total_bytes":200})",
                  progress(0.0, none, none)},
        ParseCase{"noDownloaded", R"(QX_PROGRESS:{"total_bytes":200,"speed":512.5,"eta":3})",
                  progress(none, 512.5, 3)},
        ParseCase{"nullSpeedAndEta", R"(QX_PROGRESS:{"speed":null,"eta":null})",
                  progress(none, none, none)},
        ParseCase{"emptyObject", "QX_PROGRESS:{}", progress(none, none, none)},
        ParseCase{
            "booleansCountAsOneAndZero",
            R"(QX_PROGRESS:{"downloaded_bytes":true,"total_bytes":4,"speed":false,"eta":true})",
            progress(0.25, 0, 1)},
        ParseCase{"stringsObjectsArraysAreAbsent",
                  R"(QX_PROGRESS:{"downloaded_bytes":"50","total_bytes":{},"speed":[1],"eta":"3"})",
                  progress(none, none, none)},
        ParseCase{
            "hugeIntegers",
            R"(QX_PROGRESS:{"downloaded_bytes":18446744073709551615,"total_bytes":18446744073709551615})",
            progress(1.0, none, none)},
        ParseCase{
            "overflowIsAbsent",
            R"(QX_PROGRESS:{"downloaded_bytes":1e400,"total_bytes":10,"speed":1e400,"eta":-1e400})",
            progress(none, none, none)},
        SAME_LINE("array", "QX_PROGRESS:[1,2]"), SAME_LINE("bareNumber", "QX_PROGRESS:5"),
        SAME_LINE("brokenJson", R"(QX_PROGRESS:{"downloaded_bytes":5)"),
        SAME_LINE("trailingGarbage", R"(QX_PROGRESS:{} x)")),
    [](const auto& info) { return info.param.name; });

// aria2c's readout, as it downloads a plain file for the engine.
INSTANTIATE_TEST_SUITE_P(
    Aria2Readout, Parse,
    testing::Values(ParseCase{"quarter", "[#8fca6d 263KiB/1.0MiB(25%) CN:1 DL:262KiB ETA:2s]",
                              progress(0.25, 262 * 1024.0, 2)},
                    ParseCase{"severalConnections",
                              "[#09076c 2.5MiB/8.0MiB(31%) CN:16 DL:1.9MiB ETA:1m3s]",
                              progress(0.31, 1.9 * 1024 * 1024, 63)},
                    ParseCase{"hours", "[#1 1.2GiB/40GiB(3%) CN:4 DL:3.5MiB ETA:3h2m1s]",
                              progress(0.03, 3.5 * 1024 * 1024, 3 * 3600 + 2 * 60 + 1)},
                    ParseCase{"lastSecondHasNoEta", "[#8fca6d 775KiB/1.0MiB(75%) CN:1 DL:257KiB]",
                              progress(0.75, 257 * 1024.0, none)},
                    ParseCase{"sizeUnknown", "[#8fca6d 0B CN:1 DL:0B]", progress(none, 0, none)},
                    ParseCase{"unknownUnitsAreAbsent", "[#1 1MiB/2MiB(50%) CN:1 DL:5XB ETA:soon]",
                              progress(0.5, none, none)},
                    SAME_LINE("overHundred", "[#1 3MiB/2MiB(150%) CN:1 DL:1B]"),
                    SAME_LINE("noAmount", "[#8fca6d CN:1 DL:1B]"),
                    SAME_LINE("unclosed", "[#8fca6d 263KiB/1.0MiB(25%) CN:1 DL:262KiB ETA:2s"),
                    SAME_LINE("engineStage", "[download] Destination: /home/user/clip.mp4")),
    [](const auto& info) { return info.param.name; });

// Gives one event per non-empty line, in the order of the log.
std::vector<EngineEvent> parseFixture(const std::filesystem::path& fixture)
{
    std::ifstream in(fixture);
    // Not an ASSERT, which googletest allows only in functions returning void. If the file cannot
    // be opened, the failure is recorded and the loop reads nothing.
    EXPECT_TRUE(in) << fixture;
    std::vector<EngineEvent> events;
    for (std::string text; std::getline(in, text);) {
        if (!text.empty())
            events.push_back(EngineEvent::parse(text));
    }
    return events;
}

std::vector<EngineEvent> parseNamedFixture(const std::string& name)
{
    return parseFixture(std::filesystem::path(ORVANTO_ENGINE_OUTPUT_DIR) / name);
}

TEST(RealEngineOutput, EveryMarkedLineIsUnderstood)
{
    // Goes through the folder itself, so a log added there is covered without a change here.
    for (const auto& entry : std::filesystem::directory_iterator(ORVANTO_ENGINE_OUTPUT_DIR)) {
        for (const EngineEvent& event : parseFixture(entry.path())) {
            const auto* plain = std::get_if<EngineEvent::Line>(&event.value);
            // A marked line that was not understood shows up as a Line still starting with QX_.
            // The message is built only on failure, when plain is known not to be null.
            EXPECT_FALSE(plain && plain->text.starts_with("QX_"))
                << entry.path().filename() << ": " << plain->text;
        }
    }
}

TEST(RealEngineOutput, AccentedTitleAndPathAreDecoded)
{
    const auto events = parseNamedFixture("accented-title.log");
    // Whole events are compared, so a plain Line containing the same words would not match.
    EXPECT_NE(std::ranges::find(events, title("Été à Paris – test")), events.end());
    EXPECT_NE(std::ranges::find(events, file("/home/user/Mes vidéos [test]/Été à Paris – test "
                                             "[Été à Paris – test].mp4")),
              events.end());
}

TEST(RealEngineOutput, EstimateOnlyProgressGivesAFraction)
{
    const auto events = parseNamedFixture("hls-progress-estimate.log");
    // Other kinds of event give a null pointer and are passed over. A fraction of exactly 0 is not
    // counted, so at least one line must show real headway.
    const auto withFraction = std::ranges::count_if(events, [](const EngineEvent& e) {
        const auto* p = std::get_if<Progress>(&e.value);
        return p && p->fraction && *p->fraction > 0 && *p->fraction <= 1;
    });
    EXPECT_GE(withFraction, 1);
}

} // namespace
