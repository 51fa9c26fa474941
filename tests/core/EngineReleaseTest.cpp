/*
 * Checks three readings of text about an engine release: which of two versions is newer, which
 * checksum a list gives for a file, and whether gpgv's status lines show a signature by a given
 * key. All three work on strings alone, so the tests need neither a download nor a gpgv process.
 */
#include "EngineRelease.h"

#include <gtest/gtest.h>

#include <compare>

using namespace orvanto;

TEST(EngineRelease, VersionsCompareAsDatesThenBuilds)
{
    using std::strong_ordering;
    // The build number counts only between equal dates, which puts 2026.08.18.999999 before
    // 2026.08.19, and a version without one comes before the same date with one.
    const std::vector<std::tuple<const char*, const char*, strong_ordering>> rows{
        {"2026.12.10", "2026.08.19", strong_ordering::greater},
        {"2026.08.19", "2026.08.19", strong_ordering::equal},
        {"2025.12.31", "2026.01.01", strong_ordering::less},
        {"2026.08.19.123456", "2026.08.19", strong_ordering::greater}, // a nightly after it
        {"2026.08.19.9", "2026.08.19.10", strong_ordering::less},      // not text order
        {"2026.08.18.999999", "2026.08.19", strong_ordering::less},
    };
    for (const auto& [left, right, order] : rows)
        EXPECT_EQ(compareEngineVersions(left, right), order) << left << " " << right;
    // An unreadable version has no order at all, so the result is empty rather than less or
    // greater.
    for (const char* broken : {"", "2026.08.19.", "2026.08.19.x", "2026.08.19.-1", "Usage: yt-dlp"})
        EXPECT_EQ(compareEngineVersions(broken, "2026.08.19"), std::nullopt) << broken;
}

TEST(EngineRelease, ChecksumOfTheFileFromItsLine)
{
    const std::string hash(64, 'a');
    const std::string other(64, 'b');
    // The neighbouring names all begin with yt-dlp and carry another sum, so a match on the prefix
    // would return the wrong one. The wanted line ends in \r\n, and the \r must not be taken as
    // part of the name.
    const std::string list = other + "  yt-dlp.exe\n" + other + "  yt-dlp_linux\n" + hash +
                             "  yt-dlp\r\n" + other + "  yt-dlp.tar.gz\n";
    EXPECT_EQ(publishedChecksum(list, "yt-dlp"), hash);
    // Capital hex digits come back in lower case, a space and a star are accepted in place of two
    // spaces, and the last line needs no line break.
    EXPECT_EQ(publishedChecksum(std::string(64, 'A') + " *yt-dlp", "yt-dlp"), hash);
    for (const std::string& without : {
             other + "  yt-dlp_linux\n",          // no line for it
             std::string(63, 'a') + "  yt-dlp\n", // too short
             std::string(64, 'g') + "  yt-dlp\n", // not hex
             hash + " yt-dlp\n",                  // one space only
             hash + "  yt-dlp.exe\n",             // another file
             std::string(),
         })
        EXPECT_EQ(publishedChecksum(without, "yt-dlp"), std::nullopt) << without;
}

TEST(EngineRelease, SignatureOnlyFromAGoodSignatureByThePinnedKey)
{
    const std::string pinned = "982FC822B0E77B66A00F72ED4668C0C16EA2086E";
    const std::string subkey = "1111111111111111111111111111111111111111";
    // In a VALIDSIG line the first field is the key that made the signature and the last is its
    // primary key.
    const std::string good = "[GNUPG:] NEWSIG\n"
                             "[GNUPG:] GOODSIG 4668C0C16EA2086E T <t@x.invalid>\n"
                             "[GNUPG:] VALIDSIG " +
                             pinned + " 2026-12-17 1797484685 0 4 0 22 8 00 " + pinned + "\n";
    EXPECT_TRUE(signedBy(good, pinned));
    // Made by a subkey, yet accepted, because the primary key in the last field is the pinned one.
    EXPECT_TRUE(
        signedBy("[GNUPG:] VALIDSIG " + subkey + " 2026-12-17 1 0 4 0 22 8 00 " + pinned, pinned));
    EXPECT_FALSE(signedBy(good, subkey));
    EXPECT_FALSE(signedBy(good, ""));
    EXPECT_FALSE(signedBy("[GNUPG:] BADSIG 4668C0C16EA2086E T <t@x.invalid>\n", pinned));
    // Finding the key at the end of a line is not enough: the status word must be VALIDSIG.
    EXPECT_FALSE(
        signedBy("[GNUPG:] ERRSIG 4668C0C16EA2086E 22 8 00 1797484685 9 " + pinned, pinned));
    // The [GNUPG:] prefix is required, so an ordinary message that quotes the same words does not
    // count.
    EXPECT_FALSE(signedBy("gpgv: VALIDSIG " + pinned, pinned));
}
