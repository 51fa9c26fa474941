/*
 * Checks that single lines of engine output turn into the right failure cause, and that each cause
 * has French words to show for it. classifyEngineLine takes one line and gives a FailureCause or
 * nothing, and failureHint turns a cause into a hint and an advice. showsEmptySection answers a
 * separate yes-or-no question about ffmpeg's progress text. The tests cover both directions: lines
 * that must name a cause, and near-identical ones that must not. They keep no state between lines,
 * so the rows of a table can be reordered or extended freely.
 */
#include "FailureCause.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace orvanto;

namespace {

using Row = std::pair<std::string, std::optional<FailureCause>>;

} // namespace

// Whole lines as the engine prints them.
TEST(FailureCause, EngineLinesNameTheirCause)
{
    // Several rows share words and differ only in what settles the cause. "Sign in to confirm you"
    // begins both the bot check and the age check, so the match has to reach further than that.
    // The 403 row that also says "Unable to extract" and "please report this issue" is refused,
    // while the same phrases without an HTTP status mean engineTooOld. "Connection refused" is
    // offline, not refused. The three bot-check spellings differ in the apostrophe: typographic,
    // straight, and U+FFFD, the character left where bytes could not be decoded.
    const std::vector<Row> rows{
        {"ERROR: [youtube] dQw4w9WgXcQ: Sign in to confirm you\u2019re not a bot. Use "
         "--cookies-from-browser or --cookies for the authentication. See  "
         "https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp  for how to "
         "manually pass cookies. Also see  https://github.com/yt-dlp/yt-dlp/wiki/Extractors#"
         "exporting-youtube-cookies  for tips on effectively exporting YouTube cookies",
         FailureCause::botCheck},
        {"ERROR: [youtube] dQw4w9WgXcQ: Sign in to confirm you're not a bot.",
         FailureCause::botCheck},
        {"ERROR: [youtube] dQw4w9WgXcQ: Sign in to confirm you\uFFFDre not a bot.",
         FailureCause::botCheck},
        {"ERROR: [youtube] abc123def45: Sign in to confirm your age. This video may be "
         "inappropriate for some users. Use --cookies-from-browser or --cookies for the "
         "authentication.",
         FailureCause::reserved},
        {"ERROR: [youtube] abc123def45: Private video. Sign in if you've been granted access to "
         "this video. Use --cookies-from-browser or --cookies for the authentication.",
         FailureCause::reserved},
        {"ERROR: [youtube] abc123def45: Join this channel to get access to members-only content "
         "like this video, and other exclusive perks.",
         FailureCause::reserved},
        {"ERROR: [youtube] abc123def45: This video is available to this channel\u2019s members "
         "on level: Supporter (or any higher level).",
         FailureCause::reserved},
        {"ERROR: [vimeo] 123456: This video is only available for registered users",
         FailureCause::reserved},
        {"ERROR: [youtube] abc123def45: The uploader has not made this video available in your "
         "country. This video is available in France.",
         FailureCause::geoBlocked},
        {"ERROR: [francetv] 123: This video is not available from your location due to geo "
         "restriction",
         FailureCause::geoBlocked},
        {"ERROR: [youtube] abc123def45: Video unavailable. This video has been removed by the "
         "uploader",
         FailureCause::removed},
        {"ERROR: [youtube] abc123def45: Video unavailable. This video is no longer available "
         "because the YouTube account associated with this video has been terminated.",
         FailureCause::removed},
        {"ERROR: unable to download video data: HTTP Error 403: Forbidden", FailureCause::refused},
        {"ERROR: [youtube] abc123def45: Unable to extract initial player response; please report "
         "this issue on  https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the "
         "appropriate issue template. Confirm you are on the latest version using  yt-dlp -U "
         "(caused by <HTTPError 403: Forbidden>): HTTP Error 403: Forbidden",
         FailureCause::refused},
        {"ERROR: [generic] x: Unable to download webpage: HTTP Error 429: Too Many Requests "
         "(caused by <HTTPError 429: Too Many Requests>)",
         FailureCause::rateLimited},
        {"ERROR: [youtube] abc123def45: Your IP is likely being blocked by YouTube; you have been "
         "rate-limited",
         FailureCause::rateLimited},
        {"ERROR: [generic] missing: Unable to download webpage: HTTP Error 404: File not found "
         "(caused by <HTTPError 404: File not found>)",
         FailureCause::notFound},
        {"ERROR: Unsupported URL: http://127.0.0.1:8765/notmedia.html", FailureCause::unsupported},
        {"ERROR: 'abc' is not a valid URL. Set --default-search \"ytsearch\" (or run  yt-dlp "
         "\"ytsearch:abc\" ) to search YouTube",
         FailureCause::unsupported},
        {"ERROR: [youtube] abc123def45: Unable to extract yt initial data; please report this "
         "issue on  https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate "
         "issue template.",
         FailureCause::engineTooOld},
        {"ERROR: [youtube] abc123def45: n challenge solving failed: Some formats may be missing.",
         FailureCause::engineTooOld},
        {"ERROR: [youtube] abc123def45: Signature extraction failed: Some formats may be missing",
         FailureCause::engineTooOld},
        {"WARNING: [youtube] No supported JavaScript runtime could be found. YouTube extraction "
         "without a JS runtime has been deprecated, and some formats may be missing.",
         FailureCause::javaScriptRuntimeMissing},
        {"WARNING: You have requested merging of multiple formats but ffmpeg is not installed. "
         "The formats won't be merged",
         FailureCause::ffmpegMissing},
        {"ERROR: Postprocessing: ffprobe and ffmpeg not found. Please install or provide the path "
         "using --ffmpeg-location",
         FailureCause::ffmpegMissing},
        {"ERROR: unable to write data: [Errno 28] No space left on device", FailureCause::diskFull},
        {"ERROR: Postprocessing: Error opening output files: No space left on device",
         FailureCause::diskFull},
        {"ERROR: unable to write data: [Errno 27] File too large", FailureCause::fileTooLarge},
        {"ERROR: unable to open for writing: [Errno 13] Permission denied: "
         "'/home/user/Vid\u00E9os/clip.mp4.part'",
         FailureCause::noWriteAccess},
        {"ERROR: Unable to create directory /media/disk/x: [Errno 30] Read-only file system",
         FailureCause::noWriteAccess},
        {"ERROR: unable to open for writing: [Errno 36] File name too long: '/home/user/aaaa.part'",
         FailureCause::nameTooLong},
        {"ERROR: [generic] x: Unable to download webpage: <urlopen error [Errno -3] Temporary "
         "failure in name resolution> (caused by TransportError('<urlopen error [Errno -3] "
         "Temporary failure in name resolution>'))",
         FailureCause::offline},
        {"ERROR: [generic] x: Unable to download webpage: [Errno -2] Name or service not known",
         FailureCause::offline},
        {"ERROR: [generic] x: Unable to download webpage: <urlopen error [Errno 111] Connection "
         "refused> (caused by TransportError('<urlopen error [Errno 111] Connection refused>'))",
         FailureCause::offline},
        {"ERROR: [generic] x: Unable to download webpage: <urlopen error [Errno 101] Network is "
         "unreachable>",
         FailureCause::offline},
        {"ERROR: [download] Got error: The read operation timed out", FailureCause::tooSlow},
        // The chosen browser's cookies, as the engine fails to read them.
        {"ERROR: could not find firefox cookies database in '/home/user/.mozilla/gone'",
         FailureCause::browserSessionUnreadable},
        {"ERROR: could not find chromium cookies database in \"/home/user/.config/chromium\"",
         FailureCause::browserSessionUnreadable},
        {"ERROR: file is not a database", FailureCause::browserSessionUnreadable},
        {"ERROR: failed to load cookies", FailureCause::browserSessionUnreadable},
        {"ERROR: [generic] x: unable to download webpage: Http error 404", FailureCause::notFound},
        // aria2c's exit status, passed on by the engine (the disk one as seen on a full disk).
        {"ERROR: aria2c exited with code 9", FailureCause::diskFull},
        {"ERROR: aria2c exited with code 3", FailureCause::notFound},
        {"ERROR: aria2c exited with code 2", FailureCause::tooSlow},
        {"ERROR: aria2c exited with code 6", FailureCause::offline},
        {"ERROR: aria2c exited with code 19", FailureCause::offline},
    };
    // Each row is compared as an optional, so a line that names nothing fails just as one that
    // names the wrong cause does. EXPECT lets the loop go on after a mismatch, and the streamed
    // line tells which row it was.
    for (const auto& [line, cause] : rows)
        EXPECT_EQ(classifyEngineLine(line), cause) << line;
}

// The counterpart of the table above: the words alone are not enough, the start of the line counts
// too. The bot-check sentence gives botCheck after "ERROR:" and nothing after "WARNING:", and
// "aria2c exited with code 9" behaves the same way. A looser match would blame a failure on a
// video title or on a retry that may still succeed.
TEST(FailureCause, OtherLinesNameNothing)
{
    // The aria2c rows hold the classifier to reading the whole number. Code 22 must not pass for
    // code 2, which is tooSlow, and 9x must not pass for 9, which is diskFull. In the same way,
    // code 1 names nothing although 19 means offline. The empty string is a valid input and gives
    // nothing. An "ERROR:" start is not enough either: the interrupted run and the closed
    // connection both stay without a cause.
    const std::vector<std::string> lines{
        // A title or a path that happens to carry the words.
        "QX_TITLE:\"HTTP Error 403 : le clip\"",
        "[download] Destination: /home/user/HTTP Error 403 - Video unavailable.mp4",
        "[info] abc: Downloading 1 format(s): 403",
        // Warnings other than the two missing components.
        "WARNING: [youtube] abc123def45: Sign in to confirm you\u2019re not a bot",
        "WARNING: [generic] Falling back on generic information extractor",
        "WARNING: [download] Got error: HTTP Error 403: Forbidden. Retrying (1/10)...",
        // Interrupted by the user: a cancel, not a failure to explain.
        "ERROR: Interrupted by user",
        "ERROR: [download] Got error: Remote end closed connection without response. Giving up "
        "after 3 retries",
        // aria2c statuses that name no single cause, or a number cut short.
        "ERROR: aria2c exited with code 1",
        "ERROR: aria2c exited with code 7",
        "ERROR: aria2c exited with code 22",
        "ERROR: aria2c exited with code 9x",
        "WARNING: aria2c exited with code 9",
        "",
    };
    // std::nullopt is the answer for "no known cause", distinct from every value of the
    // enumeration, so a caller has to handle it apart.
    for (const std::string& line : lines)
        EXPECT_EQ(classifyEngineLine(line), std::nullopt) << line;
}

// Not a line of a successful run names a cause.
TEST(FailureCause, SuccessfulRunsNameNothing)
{
    // These are stored outputs of whole runs, so they also bring in the ordinary lines that nobody
    // would think of listing by hand. To cover another kind of run, add its log to the folder and
    // its name here.
    for (const char* name : {"direct-mp4-best.log", "hls-merge-best.log", "webm-to-mp3.log",
                             "webm-remux-best.log", "accented-title.log", "resumed.log"}) {
        std::ifstream log(std::string(ORVANTO_ENGINE_OUTPUT_DIR) + "/" + name);
        // Without this check a missing log would yield no lines, and the loop below would pass
        // without having tested anything. ASSERT leaves the test at the first log that does not
        // open, so the ones after it are not read in that run.
        ASSERT_TRUE(log) << name;
        // std::getline cuts at line feeds only. A carriage return stays inside the line, so
        // progress reports written over one another reach the classifier as one long line.
        for (std::string line; std::getline(log, line);)
            EXPECT_EQ(classifyEngineLine(line), std::nullopt) << name << ": " << line;
    }
}

TEST(FailureCause, EveryCauseSaysSomethingInFrench)
{
    // The loop goes through the enumeration by number, from 0 to sectionPastEnd inclusive. It
    // therefore relies on the values being contiguous and on sectionPastEnd being the last one: a
    // cause added after it would not be checked until this bound is moved.
    for (int i = 0; i <= int(FailureCause::sectionPastEnd); ++i) {
        const FailureHint hint = failureHint(FailureCause(i));
        // Only the hint is required. The advice may be empty, and the searches below pass on an
        // empty text.
        EXPECT_FALSE(hint.hint.empty()) << i;
        // The straight apostrophe is banned from texts the user reads; French typography takes
        // U+2019, as in "L’extrait" in the next test. The failing text itself is printed, since
        // the index alone would not show where the character is.
        EXPECT_EQ(hint.hint.find('\''), std::string_view::npos) << hint.hint;
        EXPECT_EQ(hint.advice.find('\''), std::string_view::npos) << hint.advice;
    }
}

// ffmpeg's words in a section download, as the engine passes them on.
TEST(FailureCause, EmptySectionIsSeenInFfmpegsWords)
{
    // ffmpeg rewrites its progress in place with carriage returns, so one line holds several
    // reports and the last one decides. In the third row the first report says time=00:00:00.00
    // and size 0kB, but the last says frame=75 and time=00:00:03.01, so the section is not empty.
    // In the first row both reports stay at frame 0. The last row has zero times in a file name,
    // which must not count.
    const std::vector<std::pair<std::string, bool>> lines{
        // A progressive file: the engine ends as if all went well, with an empty file.
        {"frame=    0 fps=0.0 q=0.0 size=       0kB time=00:00:00.00 bitrate=N/A speed=   0x    "
         "\rframe=    0 fps=0.0 q=0.0 Lsize=       0kB time=00:00:00.00 bitrate=N/A speed=   0x   "
         " ",
         true},
        // An HLS stream: ffmpeg fails after this.
        {"http://127.0.0.1:37931/hls/index.m3u8: could not seek to position 21.457", true},
        // A section that holds something: the first reports said zero, the last does not.
        {"frame=    1 fps=0.0 q=0.0 size=       0kB time=00:00:00.00 bitrate=  16.5kbits/s    "
         "\rframe=   75 fps=0.0 q=-1.0 Lsize=      42kB time=00:00:03.01 bitrate= 114.2kbits/s",
         false},
        {"[download] Destination: out/clip [clip] (extrait 0:00–0:00).mp4", false},
    };
    // The second member of each pair is the expected answer, true when the section turned out
    // empty.
    for (const auto& [line, empty] : lines)
        EXPECT_EQ(showsEmptySection(line), empty) << line;
    // Pins the exact sentence, apostrophe included, so a change of wording in failureHint has to
    // be made here as well.
    EXPECT_EQ(failureHint(FailureCause::sectionPastEnd).hint,
              "L’extrait demandé commence après la fin de la vidéo.");
}
