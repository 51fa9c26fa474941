/*
 * Feeds byte chunks, cut at arbitrary places, to a LineSplitter and checks the lines it hands to a
 * callback. Text without a line feed waits inside the splitter for the next feed, or for takeRest
 * at the end. The waiting text is capped at maxPending, and the later tests probe that limit from
 * both sides.
 */
#include "LineSplitter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvanto;

namespace {

struct Result
{
    std::vector<std::string> lines;
    std::string rest;
};

// Each view is copied into a string at once, so the result does not depend on how long the
// splitter keeps the bytes.
Result split(const std::vector<std::string>& reads)
{
    LineSplitter splitter;
    Result result;
    for (const std::string& read : reads)
        splitter.feed(read, [&](std::string_view line) { result.lines.emplace_back(line); });
    result.rest = splitter.takeRest();
    return result;
}

TEST(LineSplitter, CutsAtLineFeedsAcrossReads)
{
    struct Case
    {
        std::vector<std::string> reads;
        std::vector<std::string> lines;
        std::string rest;
    };
    // In the second case "tw" waits for "o\n" and comes out as "two", while "thr" and "ee" join
    // into the rest. Carriage returns are kept.
    const std::vector<Case> cases{
        {{"a\r\nb\n"}, {"a\r", "b"}, ""}, {{"one\ntw", "o\nthr", "ee"}, {"one", "two"}, "three"},
        {{"\n\n"}, {"", ""}, ""},         {{"tail \r"}, {}, "tail \r"},
        {{"", "x\n"}, {"x"}, ""},
    };
    for (const Case& c : cases) {
        const Result result = split(c.reads);
        EXPECT_EQ(result.lines, c.lines);
        EXPECT_EQ(result.rest, c.rest);
    }
}

TEST(LineSplitter, DropsAnOverlongRunAndStartsAfreshAfterIt)
{
    LineSplitter splitter;
    std::vector<std::string> lines;
    const auto collect = [&](std::string_view line) { lines.emplace_back(line); };
    const std::string chunk(65'536, 'x');
    // Four chunks of 65,536 bytes make 262,144, exactly the cap, and all are kept.
    for (int i = 0; i < 4; ++i) {
        splitter.feed(chunk, collect);
        EXPECT_EQ(splitter.pendingSize(), chunk.size() * (i + 1));
    }
    splitter.feed(std::string(100, 'y'), collect); // 262,244 bytes: past the cap
    EXPECT_EQ(splitter.pendingSize(), 0u);
    splitter.feed("zz\nnext\n", collect);
    EXPECT_EQ(lines, (std::vector<std::string>{"zz", "next"}));
}

TEST(LineSplitter, AllocationStaysWithinTheCap)
{
    // Unterminated runs past the cap, then lines that span reads, in reads of the pipe's size.
    LineSplitter splitter;
    std::size_t lines = 0;
    const auto count = [&](std::string_view line) {
        EXPECT_LE(line.size(), LineSplitter::maxPending + 65'536);
        ++lines;
    };
    const std::string chunk(65'536, 'x');
    for (int run = 0; run < 3; ++run) {
        // The fifth chunk overflows the cap, so each run ends with nothing pending.
        for (int i = 0; i < 5; ++i) {
            splitter.feed(chunk, count);
            EXPECT_LE(splitter.capacity(), LineSplitter::maxPending);
        }
    }
    for (int i = 0; i < 4; ++i)
        splitter.feed(chunk, count);
    splitter.feed(chunk.substr(0, 100) + "\n", count); // a line of the cap plus 100 bytes
    EXPECT_EQ(lines, 1u);
    EXPECT_LE(splitter.capacity(), LineSplitter::maxPending);
}

TEST(LineSplitter, ExactlyTheCapIsKept)
{
    LineSplitter splitter;
    splitter.feed(std::string(LineSplitter::maxPending, 'x'), [](std::string_view) {});
    EXPECT_EQ(splitter.pendingSize(), LineSplitter::maxPending);
}

} // namespace
