#include "DownloadRequest.h"

#include "DownloadPreferences.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvanto;

namespace {

const Url folder = Url::fileUrl("/home/user/Téléchargements");

struct LinkCase
{
    const char* name;
    std::string text;
    std::optional<std::string> storedUrl; // nullopt: invalidURL
};

class LinkValidation : public testing::TestWithParam<LinkCase>
{};

TEST_P(LinkValidation, AcceptsOnlyWebLinksWithAHost)
{
    const LinkCase& c = GetParam();
    const auto request = DownloadRequest::create(c.text, folder, DownloadFormat::videoBest, false);
    if (c.storedUrl) {
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->url().absoluteString(), *c.storedUrl);
    } else {
        ASSERT_FALSE(request.has_value());
        EXPECT_EQ(request.error(), RequestError::invalidURL);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkValidation,
    testing::Values(
        LinkCase{"plain", "https://video.example/watch?v=abc#t=3",
                 "https://video.example/watch?v=abc#t=3"},
        LinkCase{"http", "http://video.example/a", "http://video.example/a"},
        LinkCase{"surroundingBlanks", " \t https://video.example/a \r\n",
                 "https://video.example/a"},
        LinkCase{"unicodeSpaces", "\u00A0\u2003\u3000https://video.example/a\u2028\u0085\u202F",
                 "https://video.example/a"},
        LinkCase{"capitalScheme", "HTTPS://Video.Example/A", "HTTPS://Video.Example/A"},
        LinkCase{"mixedCaseScheme", "hTtP://video.example", "hTtP://video.example"},
        LinkCase{"port", "https://video.example:8443/a", "https://video.example:8443/a"},
        LinkCase{"ipv6Host", "http://[::1]:8765/clip.mp4", "http://[::1]:8765/clip.mp4"},
        LinkCase{"ftp", "ftp://video.example/a", std::nullopt},
        // Found by fuzzing: Boost.URL 1.81 asserts on these five bytes when its assertions are on.
        LinkCase{"fuzzQuoteAfterScheme", "QXE:\"", std::nullopt},
        LinkCase{"file", "file:///etc/passwd", std::nullopt},
        LinkCase{"noScheme", "video.example/watch?v=abc", std::nullopt},
        LinkCase{"spaceInside", "https://video.example/a b", std::nullopt},
        LinkCase{"noHost", "https:///path/only", std::nullopt},
        LinkCase{"noAuthority", "https:path/only", std::nullopt},
        LinkCase{"user", "https://bob@video.example/a", std::nullopt},
        LinkCase{"userAndPassword", "https://bob:secret@video.example/a", std::nullopt},
        LinkCase{"emptyUser", "https://@video.example/a", std::nullopt},
        LinkCase{"passwordOnly", "https://:secret@video.example/a", std::nullopt},
        LinkCase{"empty", "", std::nullopt}, LinkCase{"onlyBlanks", " \t\r\n\u00A0", std::nullopt},
        LinkCase{"innerLineFeed", "https://video.example/a\nb", std::nullopt},
        LinkCase{"innerNul", std::string("https://video.example/a\0b", 25), std::nullopt},
        LinkCase{"invalidUtf8", "https://video.example/\xC3\x28", std::nullopt}),
    [](const testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

TEST(DownloadRequest, KeepsFolderFormatAndPlaylistAsGiven)
{
    const Url missing = Url::fileUrl("/nowhere/at all");
    const auto request =
        DownloadRequest::create("https://video.example/a", missing, DownloadFormat::mp3, true);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->folder(), missing);
    EXPECT_EQ(request->format(), DownloadFormat::mp3);
    EXPECT_TRUE(request->playlist());
}

TEST(DownloadRequest, FolderMustBeAFileUrlAndIsCheckedAfterTheLink)
{
    const Url web = *Url::parse("https://video.example/folder");
    EXPECT_EQ(
        DownloadRequest::create("https://video.example/a", web, DownloadFormat::videoBest, false)
            .error(),
        RequestError::missingFolder);
    EXPECT_EQ(DownloadRequest::create("not a link", web, DownloadFormat::videoBest, false).error(),
              RequestError::invalidURL);
}

TEST(DownloadFormat, RawValuesLabelsAndOrder)
{
    const std::vector<std::pair<std::string_view, std::string_view>> expected{
        {"videoBest", "Vidéo MP4 · meilleure qualité"},
        {"video1080", "Vidéo MP4 · 1080p maximum"},
        {"video720", "Vidéo MP4 · 720p maximum"},
        {"mp3", "Audio MP3 · meilleure qualité"}};
    ASSERT_EQ(allDownloadFormats.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rawValue(allDownloadFormats[i]), expected[i].first);
        EXPECT_EQ(label(allDownloadFormats[i]), expected[i].second);
        EXPECT_EQ(downloadFormatFromRawValue(expected[i].first), allDownloadFormats[i]);
    }
    for (const char* text : {"Video1080", " mp3", "", "MP3", "videoBest "})
        EXPECT_EQ(downloadFormatFromRawValue(text), std::nullopt) << text;
}

TEST(RequestError, FrenchDescriptions)
{
    EXPECT_EQ(errorDescription(RequestError::invalidURL),
              "Colle un lien complet commençant par https:// ou http://.");
    EXPECT_EQ(errorDescription(RequestError::missingFolder),
              "Choisis un dossier où enregistrer ton fichier.");
}

TEST(Url, FileUrlRoundTripsPathsWithSpacesBracketsAndAccents)
{
    const std::string path = "/home/user/Mes vidéos [test]/100% #1?";
    const Url url = Url::fileUrl(path);
    EXPECT_TRUE(url.isFileUrl());
    EXPECT_EQ(url.path(), path);
    EXPECT_TRUE(url.absoluteString().starts_with("file:///home/user/Mes%20vid"));
    EXPECT_EQ(Url::fileUrl("/tmp/dir/").path(), "/tmp/dir");
    EXPECT_EQ(Url::fileUrl("/").path(), "/");
    EXPECT_FALSE(Url::parse("https://video.example")->isFileUrl());
    EXPECT_FALSE(Url::parse("relative/path").has_value());
}

// The arguments of one request, engine folder /opt/orvanto/engines.
std::vector<std::string> argumentsFor(DownloadFormat format, bool playlist,
                                      const std::string& destination = "/home/user/Vidéos")
{
    const auto request = DownloadRequest::create("https://video.example/watch?v=1",
                                                 Url::fileUrl(destination), format, playlist);
    return request->arguments(Url::fileUrl("/opt/orvanto/engines"));
}

TEST(Arguments, HeadIsFixed)
{
    const std::vector<std::string> head{"--ignore-config",
                                        "--no-update",
                                        "--newline",
                                        "--no-colors",
                                        "--continue",
                                        "--no-overwrites",
                                        "--no-post-overwrites",
                                        "--retries",
                                        "3",
                                        "--fragment-retries",
                                        "3",
                                        "--socket-timeout",
                                        "30",
                                        "--concurrent-fragments",
                                        "4",
                                        "--ffmpeg-location",
                                        "/opt/orvanto/engines",
                                        "--js-runtimes",
                                        "deno:/opt/orvanto/engines/deno",
                                        "--no-cache-dir",
                                        "--progress",
                                        "--progress-delta",
                                        "0.2",
                                        "--progress-template",
                                        "download:QX_PROGRESS:%(progress)j",
                                        "--print",
                                        "before_dl:QX_TITLE:%(title)j",
                                        "--print",
                                        "after_move:QX_FILE:%(filepath)j",
                                        "--no-simulate",
                                        "--no-quiet",
                                        "--paths",
                                        "/home/user/Vidéos",
                                        "--output",
                                        "%(title).180B [%(id)s].%(ext)s"};
    for (const DownloadFormat format : allDownloadFormats) {
        const auto items = argumentsFor(format, false);
        ASSERT_GE(items.size(), head.size());
        EXPECT_TRUE(std::equal(head.begin(), head.end(), items.begin())) << rawValue(format);
    }
}

TEST(Arguments, VideoBestRunAndTail)
{
    const auto items = argumentsFor(DownloadFormat::videoBest, false);
    ASSERT_EQ(items.size(), 48u);
    const std::vector<std::string> run(items.begin() + 35, items.end());
    EXPECT_EQ(run, (std::vector<std::string>{"--format", "bv*+ba/b", "--format-sort",
                                             "res,vcodec:h264,acodec:aac,ext:mp4:m4a",
                                             "--merge-output-format", "mp4", "--remux-video", "mp4",
                                             "--no-playlist", "--playlist-items", "1", "--",
                                             "https://video.example/watch?v=1"}));
}

TEST(Arguments, PlaylistChoiceDecidesTheTail)
{
    struct Case
    {
        DownloadFormat format;
        bool playlist;
        std::size_t size;
        std::vector<std::string> tail; // before "--" and the link
    };
    const std::vector<Case> cases{
        {DownloadFormat::videoBest, true, 46, {"--yes-playlist"}},
        {DownloadFormat::video720, false, 48, {"--no-playlist", "--playlist-items", "1"}},
        {DownloadFormat::mp3, true, 43, {"--yes-playlist"}},
        {DownloadFormat::mp3, false, 45, {"--no-playlist", "--playlist-items", "1"}},
    };
    for (const Case& c : cases) {
        const auto items = argumentsFor(c.format, c.playlist);
        ASSERT_EQ(items.size(), c.size) << rawValue(c.format) << c.playlist;
        const std::vector<std::string> tail(items.end() - 2 - std::ptrdiff_t(c.tail.size()),
                                            items.end() - 2);
        EXPECT_EQ(tail, c.tail) << rawValue(c.format) << c.playlist;
        EXPECT_EQ(std::ranges::count(items, "--yes-playlist") +
                      std::ranges::count(items, "--no-playlist"),
                  1);
    }
}

TEST(Arguments, LimitedFormatsDifferOnlyInTheSelector)
{
    const auto best = argumentsFor(DownloadFormat::videoBest, false);
    const std::vector<std::pair<DownloadFormat, std::string>> cases{
        {DownloadFormat::video1080, "bv*[height<=?1080]+ba/b[height<=?1080]"},
        {DownloadFormat::video720, "bv*[height<=?720]+ba/b[height<=?720]"}};
    for (const auto& [format, selector] : cases) {
        auto items = argumentsFor(format, false);
        ASSERT_EQ(items.size(), best.size());
        EXPECT_EQ(items[36], selector);
        items[36] = best[36];
        EXPECT_EQ(items, best);
    }
}

TEST(Arguments, Mp3RunWithPlaylist)
{
    const auto items = argumentsFor(DownloadFormat::mp3, true);
    ASSERT_EQ(items.size(), 43u);
    const std::vector<std::string> run(items.begin() + 35, items.end());
    EXPECT_EQ(run, (std::vector<std::string>{"--extract-audio", "--audio-format", "mp3",
                                             "--audio-quality", "0", "--yes-playlist", "--",
                                             "https://video.example/watch?v=1"}));
}

TEST(Arguments, DestinationWithSpacesBracketsAndAccentsIsOneItem)
{
    const std::string destination = "/home/user/Mes vidéos [été] 2026";
    const auto items = argumentsFor(DownloadFormat::videoBest, true, destination);
    EXPECT_EQ(items[31], "--paths");
    EXPECT_EQ(items[32], destination);
    EXPECT_EQ(std::ranges::count(items, destination), 1);
}

// Each preference on its own and all together: their options, in their fixed order, right
// before the playlist choice; nothing else moves.
TEST(Arguments, PreferencesComeBeforeTheTailInAFixedOrder)
{
    using Items = std::vector<std::string>;
    const DownloadPreferences session{.browserSession = "firefox", .embedTags = false};
    const DownloadPreferences tags{.browserSession = "", .embedTags = true};
    const DownloadPreferences french{
        .browserSession = "", .embedTags = false, .subtitles = Subtitles::french};
    const DownloadPreferences all{.browserSession = "chromium:/home/user/profile",
                                  .embedTags = true,
                                  .subtitles = Subtitles::all};
    DownloadPreferences accelerated;
    accelerated.acceleratedDownload = true;
    DownloadPreferences allAccelerated = all;
    allAccelerated.acceleratedDownload = true;
    const Items tagItems{"--embed-metadata", "--embed-thumbnail", "--convert-thumbnails", "jpg"};
    const Items aria2cItems{"--downloader", "http:/usr/bin/aria2c", "--downloader-args",
                            "aria2c:--enable-color=false --auto-save-interval=1"};
    struct Case
    {
        DownloadFormat format;
        DownloadPreferences preferences;
        Items extra;
        std::string aria2c = "";
    };
    const std::vector<Case> cases{
        {DownloadFormat::videoBest, session, {"--cookies-from-browser", "firefox"}},
        {DownloadFormat::mp3, session, {"--cookies-from-browser", "firefox"}},
        {DownloadFormat::videoBest,
         tags,
         {"--embed-metadata", "--embed-thumbnail", "--convert-thumbnails", "jpg",
          "--embed-chapters"}},
        {DownloadFormat::mp3, tags, tagItems},
        {DownloadFormat::video720, french, {"--write-subs", "--sub-langs", "fr.*", "--embed-subs"}},
        {DownloadFormat::mp3, french, {}},
        {DownloadFormat::video1080,
         all,
         {"--cookies-from-browser", "chromium:/home/user/profile", "--embed-metadata",
          "--embed-thumbnail", "--convert-thumbnails", "jpg", "--embed-chapters", "--write-subs",
          "--sub-langs", "all", "--embed-subs"}},
        {DownloadFormat::mp3,
         all,
         {"--cookies-from-browser", "chromium:/home/user/profile", "--embed-metadata",
          "--embed-thumbnail", "--convert-thumbnails", "jpg"}},
        {DownloadFormat::videoBest, accelerated, aria2cItems, "/usr/bin/aria2c"},
        {DownloadFormat::mp3, accelerated, aria2cItems, "/usr/bin/aria2c"},
        // Asked for, but no aria2c to be found: the engine downloads alone.
        {DownloadFormat::videoBest, accelerated, {}},
        // Found, but not asked for.
        {DownloadFormat::mp3,
         all,
         {"--cookies-from-browser", "chromium:/home/user/profile", "--embed-metadata",
          "--embed-thumbnail", "--convert-thumbnails", "jpg"},
         "/usr/bin/aria2c"},
        {DownloadFormat::mp3,
         allAccelerated,
         {"--cookies-from-browser", "chromium:/home/user/profile", "--embed-metadata",
          "--embed-thumbnail", "--convert-thumbnails", "jpg", "--downloader",
          "http:/usr/bin/aria2c", "--downloader-args",
          "aria2c:--enable-color=false --auto-save-interval=1"},
         "/usr/bin/aria2c"},
    };
    for (const bool playlist : {false, true}) {
        for (const Case& c : cases) {
            const auto request =
                DownloadRequest::create("https://video.example/watch?v=1",
                                        Url::fileUrl("/home/user/Vidéos"), c.format, playlist);
            const Url engines = Url::fileUrl("/opt/orvanto/engines");
            const Items plain = request->arguments(engines);
            const Items items = request->arguments(engines, c.preferences, c.aria2c);
            const std::size_t tail = playlist ? 3 : 5; // the playlist choice, "--", the link
            Items expected(plain.begin(), plain.end() - std::ptrdiff_t(tail));
            expected.insert(expected.end(), c.extra.begin(), c.extra.end());
            expected.insert(expected.end(), plain.end() - std::ptrdiff_t(tail), plain.end());
            EXPECT_EQ(items, expected) << rawValue(c.format) << " " << playlist;
        }
    }
    EXPECT_EQ(DownloadPreferences().arguments(DownloadFormat::videoBest), Items());
}

TEST(DownloadPreferences, StoredValuesAndBrowserSessions)
{
    for (const Subtitles subtitles : {Subtitles::none, Subtitles::french, Subtitles::all})
        EXPECT_EQ(subtitlesFromRawValue(rawValue(subtitles)), subtitles);
    EXPECT_EQ(subtitlesFromRawValue("fr.*"), std::nullopt);
    for (const char* session : {"firefox", "vivaldi", "firefox:/tmp/profile", "chrome:Profile 1"})
        EXPECT_TRUE(isBrowserSession(session)) << session;
    for (const char* session : {"", "safari", "Firefox", ":firefox", "firefox2", "firefox:"})
        EXPECT_FALSE(isBrowserSession(session)) << session;
}

TEST(Arguments, LinkIsLastAfterEndOfOptions)
{
    const auto request = DownloadRequest::create("  HTTPS://Video.Example/-rf  ",
                                                 Url::fileUrl("/tmp"), DownloadFormat::mp3, false);
    const auto items = request->arguments(Url::fileUrl("/e"));
    EXPECT_EQ(items[items.size() - 2], "--");
    EXPECT_EQ(items.back(), "HTTPS://Video.Example/-rf");
}

} // namespace
