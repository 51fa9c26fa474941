// The real engine (ORVANTO_TEST_YTDLP, with ffmpeg, ffprobe and deno) driven by the real model
// and launcher, against media made here with ffmpeg and served on 127.0.0.1.

#include "ModelTestSupport.h"
#include "PreferencesStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <sys/wait.h>

using namespace orvanto;
using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// These are compared whole with what the model reports, so the typographic apostrophes and the
// single ellipsis character have to match the model's texts exactly; a plain ' or three dots would
// fail the tests.
const QString succeeded = u"C’est téléchargé !"_s;
const QString failed = u"Ce lien n’a pas pu être téléchargé."_s;
const QString cancelled = u"Téléchargement annulé."_s;
const QString lastStage = u"Dernière étape…"_s;

// True when the program started, ended by itself within 60 seconds and returned 0. Standard output
// is handed over on that path alone, so on failure `output` keeps what it held. After a timeout
// the QProcess destructor kills the program, so nothing is left running behind the test.
bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // The order matters: an exit code means something only once the process has finished, and
    // finished normally. A program that could not be started also lands here, because
    // waitForFinished() then returns false.
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// Quiet except for errors, which run() prints when the command fails. -y overwrites an existing
// file instead of asking, so a command cannot stall on a question nobody answers.
bool ffmpeg(const QStringList& arguments)
{
    return run(u"ffmpeg"_s, QStringList{u"-v"_s, u"error"_s, u"-y"_s} + arguments);
}

// Makes the parent folders first, so callers can name a path such as session/page.html in a folder
// that does not exist yet. The result of mkpath() is not looked at: without the folder, open()
// fails and the caller gets false. A short write is false as well.
bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// "codec,type,height" of each stream, sorted.
QStringList streams(const QString& file)
{
    QByteArray output;
    if (!run(u"ffprobe"_s,
             {u"-v"_s, u"error"_s, u"-show_entries"_s, u"stream=codec_name,codec_type,height"_s,
              u"-of"_s, u"csv=p=0"_s, file},
             &output))
        return {};
    // ffprobe prints one line per stream. Commas left at the end by empty fields are cut, so
    // "aac,audio," and "aac,audio" compare equal.
    QStringList lines = QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines) {
        line = line.trimmed();
        while (line.endsWith(u','))
            line.chop(1);
    }
    // Sorting makes the result independent of the order of the streams in the file, so the
    // expected lists in the tests have to be sorted too: "aac,audio" comes before
    // "h264,video,360".
    lines.sort();
    return lines;
}

// The command lines of the live processes started from programs under `folder`.
QStringList runningFrom(const QString& folder)
{
    QStringList found;
    // Each process has a folder named by its number; the digit test below drops the other entries,
    // "." and ".." among them. A process may end between the listing and the open, in which case
    // it is skipped.
    for (const QString& pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile cmdline(u"/proc/"_s + pid + u"/cmdline"_s);
        if (!pid.front().isDigit() || !cmdline.open(QIODevice::ReadOnly))
            continue;
        // The kernel separates the arguments with NUL bytes. The whole line is searched for the
        // folder, arguments included, so a program installed elsewhere is found as well when it
        // was given a path in `folder`; the test of the accelerated download relies on that.
        const QString text = QString::fromLocal8Bit(cmdline.readAll()).replace(u'\0', u' ');
        QFile stat(u"/proc/"_s + pid + u"/stat"_s);
        // The state letter follows the program's name in parentheses, as in "123 (name) Z 1 ...".
        // A zombie has ended and waits only to be reaped, so it does not count as running.
        const bool zombie = stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
        if (text.contains(folder) && !zombie)
            found.append(text);
    }
    return found;
}

// Writes a cookies.sqlite in Firefox's format with the cookie the /session/ pages want.
constexpr char firefoxCookies[] = R"py(
import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1])
db.execute("""CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL
    DEFAULT '', name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER,
    creationTime INTEGER, isSecure INTEGER, isHttpOnly INTEGER, inBrowserElement INTEGER DEFAULT 0,
    sameSite INTEGER DEFAULT 0, rawSameSite INTEGER DEFAULT 0, schemeMap INTEGER DEFAULT 0)""")
now = int(time.time())
db.execute("INSERT INTO moz_cookies (name, value, host, path, expiry, lastAccessed, creationTime,"
           " isSecure, isHttpOnly) VALUES ('session', 'orvanto', '127.0.0.1', '/', ?, ?, ?, 0, 0)",
           (now + 86400, now * 1000000, now * 1000000))
db.commit()
)py";

// False when either file cannot be opened, so a missing download counts as a difference and two
// missing files are not taken for equal. Both are read into memory whole, which is fine at the
// sizes made here.
bool sameContent(const QString& one, const QString& other)
{
    QFile a(one);
    QFile b(other);
    return a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll();
}

// Names without their folder, sorted so that they can be compared with a literal list. Leftovers
// such as .part files are listed too, which is how the tests notice a run that did not tidy up;
// names starting with a dot are not, since QDir::Hidden is not asked for.
QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.sort();
    return names;
}

} // namespace

// The media, the server and the settings folder are made once and shared by the tests, while each
// test builds its own EngineRun with a fresh download folder. Settings belong to the whole
// process, so a test that changes one has to put it back before it can fail, or the next test runs
// with it.
class RealEngineTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    // The root of the server: a file at clip.mp4 in here is the link m_base + "/clip.mp4".
    // Declared before m_server, so the folder outlives the server in destruction as well.
    QTemporaryDir m_media;
    std::unique_ptr<MediaServer> m_server;
    // Scheme, host and port without a slash at the end, so the paths given to startDownload()
    // begin with one.
    QString m_base;
    RealEngines m_engines;

    // A model whose bundle holds the real engines.
    std::unique_ptr<EngineRun> realRun()
    {
        auto engineRun = std::make_unique<EngineRun>();
        m_engines.linkInto(engineRun->bundle);
        return engineRun;
    }

    // Turns the accelerated download on or off for the runs to come; nothing where it is asked
    // for and aria2c is not installed.
    std::optional<QScopeGuard<std::function<void()>>> accelerate(bool on)
    {
        // The caller has to tell the two outcomes apart: nothing means the test should be skipped,
        // a guard means the preference is set. Turning it off needs no aria2c, so
        // accelerate(false) gives a guard everywhere.
        if (on && PreferencesStore::aria2c().isEmpty())
            return std::nullopt;
        DownloadPreferences preferences;
        preferences.acceleratedDownload = on;
        PreferencesStore::save(preferences);
        // At its end the guard saves default preferences, not those found before the call. The
        // caller must keep it in a named variable for the whole test; a discarded result would
        // reset the preference before the download starts. std::function gives the lambda a type
        // that can be written in the return type.
        return QScopeGuard<std::function<void()>>([] { PreferencesStore::save({}); });
    }

    // Returns as soon as the run is started; the caller follows with waitUntilIdle(), or with
    // waitUntil() to act in the middle of it. Format, playlist choice and link are all set before
    // start(), so nothing from an earlier run of the same model carries over in those three.
    void startDownload(EngineRun& engineRun, const QString& path, DownloadFormat format,
                       bool playlist = false)
    {
        engineRun.model->setFormat(format);
        engineRun.model->setPlaylist(playlist);
        engineRun.model->setUrlText(m_base + path);
        engineRun.model->start();
    }

    // A QVERIFY that fails in here returns from this function alone, and initTestCase() goes on.
    // The recorded failure still keeps Qt Test from running the tests against incomplete media.
    void makeMedia()
    {
        const QString dir = m_media.path() + u'/';
        // Picture and sound come from ffmpeg's own generators, so no sample files are needed. The
        // 360 lines of this source are the 360 in the expected streams of downloads_data().
        const QStringList video = {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=640x360:rate=25"_s};
        const QStringList tone = {u"-f"_s, u"lavfi"_s, u"-i"_s,
                                  u"sine=frequency=440:sample_rate=48000"_s};
        const QStringList x264 = {u"-c:v"_s,      u"libx264"_s,  u"-preset"_s,
                                  u"ultrafast"_s, u"-pix_fmt"_s, u"yuv420p"_s};
        const QStringList hls = {u"-f"_s, u"hls"_s, u"-hls_time"_s, u"1"_s, u"-hls_playlist_type"_s,
                                 u"vod"_s};
        // Two seconds of H.264 and AAC, which fit an MP4 as they are; that makes this the case
        // where no conversion is expected at the end of a download.
        QVERIFY(ffmpeg(video + tone + QStringList{u"-t"_s, u"2"_s} + x264 +
                       QStringList{u"-c:a"_s, u"aac"_s, u"-shortest"_s, dir + u"clip.mp4"_s}));
        // VP9 and Opus in WebM, for the cases that need a last stage: a change of container for
        // the video formats, an extraction for MP3. The realtime settings trade quality for a
        // short encoding time.
        QVERIFY(ffmpeg(video + tone +
                       QStringList{u"-t"_s, u"2"_s, u"-c:v"_s, u"libvpx-vp9"_s, u"-deadline"_s,
                                   u"realtime"_s, u"-cpu-used"_s, u"8"_s, u"-b:v"_s, u"300k"_s,
                                   u"-c:a"_s, u"libopus"_s, u"-shortest"_s, dir + u"clip.webm"_s}));
        // The renditions go to hls/v1080 and hls/v720, names that the master playlist below
        // repeats. ffmpeg does not create the output folder, hence the mkpath() before each
        // encoding. They hold no sound; that is in a rendition of its own.
        for (const QString& height : {u"1080"_s, u"720"_s}) {
            const QString size = height == u"1080"_s ? u"1920x1080"_s : u"1280x720"_s;
            QDir().mkpath(dir + u"hls/v"_s + height);
            QVERIFY(ffmpeg(QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s,
                                       u"testsrc=size="_s + size + u":rate=25"_s, u"-t"_s, u"2"_s} +
                           x264 + hls + QStringList{dir + u"hls/v"_s + height + u"/index.m3u8"_s}));
        }
        QDir().mkpath(dir + u"hls/audio"_s);
        QVERIFY(ffmpeg(tone + QStringList{u"-t"_s, u"2"_s, u"-c:a"_s, u"aac"_s} + hls +
                       QStringList{dir + u"hls/audio/index.m3u8"_s}));
        // Video and audio as separate renditions: the engine must merge them.
        QVERIFY(writeFile(dir + u"hls/master.m3u8"_s,
                          "#EXTM3U\n"
                          "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"audio\",DEFAULT=YES,"
                          "AUTOSELECT=YES,URI=\"audio/index.m3u8\"\n"
                          "#EXT-X-STREAM-INF:BANDWIDTH=3000000,RESOLUTION=1920x1080,"
                          "CODECS=\"avc1.640028,mp4a.40.2\",AUDIO=\"aud\"\n"
                          "v1080/index.m3u8\n"
                          "#EXT-X-STREAM-INF:BANDWIDTH=1500000,RESOLUTION=1280x720,"
                          "CODECS=\"avc1.64001f,mp4a.40.2\",AUDIO=\"aud\"\n"
                          "v720/index.m3u8\n"));
        // Ten seconds, for extracts: a progressive file and a stream of one rendition.
        const QStringList small = {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=320x180:rate=25"_s};
        QVERIFY(ffmpeg(small + tone + QStringList{u"-t"_s, u"10"_s} + x264 +
                       QStringList{u"-c:a"_s, u"aac"_s, u"-shortest"_s, dir + u"long.mp4"_s}));
        QDir().mkpath(dir + u"long"_s);
        // Repackages long.mp4 without encoding it again, so the progressive file and the stream
        // hold the same ten seconds and the section tests can use the same arithmetic for both.
        QVERIFY(ffmpeg(QStringList{u"-i"_s, dir + u"long.mp4"_s, u"-c"_s, u"copy"_s} + hls +
                       QStringList{dir + u"long/index.m3u8"_s}));
        for (const QString& copy : {u"clip2.mp4"_s, u"clip3.mp4"_s})
            QVERIFY(QFile::copy(dir + u"clip.mp4"_s, dir + copy));
        QVERIFY(writeFile(dir + u"three.html"_s,
                          "<!DOCTYPE html><html><head><title>Trois clips</title></head><body>"
                          "<video src=\"/clip.mp4\"></video><video src=\"/clip2.mp4\"></video>"
                          "<video src=\"/clip3.mp4\"></video></body></html>\n"));
        // The é is written as its two UTF-8 bytes. A hexadecimal escape runs on for as long as
        // hexadecimal digits follow, and the "o" after \xA9 is not one, so the escape ends where
        // it should.
        QVERIFY(writeFile(dir + u"empty.html"_s,
                          "<!DOCTYPE html><html><head><title>Rien</title></head>"
                          "<body><p>Pas de vid\xC3\xA9o ici.</p></body></html>\n"));
        // A page as sites make them: a title, a cover image, a French subtitle track; the same
        // under /session/, served only to the holder of a session cookie.
        QVERIFY(ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=320x180"_s, u"-frames:v"_s,
                        u"1"_s, dir + u"cover.png"_s}));
        // The cue ends at 1.5 seconds, inside the two seconds of the clip it belongs to.
        QVERIFY(writeFile(dir + u"clip.fr.vtt"_s,
                          "WEBVTT\n\n00:00.000 --> 00:01.500\nBonjour tout le monde\n"));
        // A template: MEDIA stands for the address of the video. replace() changes the array it is
        // called on, so each use below works on a copy. Cover and subtitles keep their addresses
        // at the root, so the page under /session/ needs only its video beside it.
        const QByteArray page =
            "<!DOCTYPE html><html><head><title>Un clip</title>"
            "<meta property=\"og:title\" content=\"Mon clip\"></head><body>"
            "<video src=\"MEDIA\" poster=\"/cover.png\"><track kind=\"subtitles\" srclang=\"fr\" "
            "src=\"/clip.fr.vtt\"></video></body></html>\n";
        QVERIFY(writeFile(dir + u"page.html"_s, QByteArray(page).replace("MEDIA", "/clip.mp4")));
        QVERIFY(writeFile(dir + u"session/page.html"_s,
                          QByteArray(page).replace("MEDIA", "/session/clip.mp4")));
        // Has to come after the page above: writeFile() creates the session folder, and
        // QFile::copy() would fail without it.
        QVERIFY(QFile::copy(dir + u"clip.mp4"_s, dir + u"session/clip.mp4"_s));
        // Here the cover and the subtitles exist but the video does not, which gives a run that
        // has already saved something when it fails.
        QVERIFY(writeFile(dir + u"gone.html"_s, QByteArray(page).replace("MEDIA", "/missing.mp4")));
        // Served slowly, long enough to be interrupted.
        QByteArray big(8 * 1024 * 1024, '\0');
        // Varied bytes, so that a lost or misplaced piece shows when contents are compared; zeros
        // would hide it. Byte 0 is 0. Byte 1 is 2654435761 >> 13 = 324027, whose low eight bits
        // are 187. The first byte must not become 0xff: acceleratedDownload() writes that value
        // there as its mark.
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char((i * 2654435761u) >> 13);
        // The sizes suit their uses. 8 MiB cannot fit the 2 MiB disk of fullDisk(); the 1 MiB of
        // mid.mp4 is for runs that are interrupted and then finished on a slow link; the 32 MiB of
        // huge.mp4 leave time for a cancel once a quarter has arrived.
        QVERIFY(writeFile(dir + u"big.mp4"_s, big));
        QVERIFY(writeFile(dir + u"mid.mp4"_s, big.left(1024 * 1024)));
        QVERIFY(writeFile(dir + u"huge.mp4"_s, big + big + big + big));
    }

private slots:
    void initTestCase()
    {
        m_engines = RealEngines::fromEnvironment();
        // A skip in initTestCase() skips the whole test program. It comes before makeMedia(), so a
        // machine without the engines does not spend time on encoding.
        if (const QString missing = m_engines.missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        // Before any model or preference is touched, so that the tests neither read nor change the
        // settings of the user who runs them.
        useTemporarySettings(m_settingsDir.path());
        makeMedia();
        m_server = std::make_unique<MediaServer>(m_media.path());
        m_base = m_server->base();
        QVERIFY(!m_base.isEmpty());
    }

    // Ends the server while its folder still exists. When initTestCase() was skipped there is no
    // server, and reset() on an empty pointer does nothing.
    void cleanupTestCase() { m_server.reset(); }

    void downloads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<DownloadFormat>("format");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("streams");
        QTest::addColumn<QString>("marker"); // the engine's last-stage line, if any
        QTest::newRow("mp4, best") << u"/clip.mp4"_s << DownloadFormat::videoBest << u"mp4"_s
                                   << QStringList{u"aac,audio"_s, u"h264,video,360"_s} << u""_s;
        // The streams stay VP9 and Opus: the file is expected to change its container without a
        // new encoding, so a codec that differs here means that quality was spent on a conversion.
        QTest::newRow("webm, remuxed")
            << u"/clip.webm"_s << DownloadFormat::videoBest << u"mp4"_s
            << QStringList{u"opus,audio"_s, u"vp9,video,360"_s} << u"[VideoRemuxer]"_s;
        QTest::newRow("webm to mp3") << u"/clip.webm"_s << DownloadFormat::mp3 << u"mp3"_s
                                     << QStringList{u"mp3,audio"_s} << u"[ExtractAudio]"_s;
        QTest::newRow("hls, best, merged")
            << u"/hls/master.m3u8"_s << DownloadFormat::videoBest << u"mp4"_s
            << QStringList{u"aac,audio"_s, u"h264,video,1080"_s} << u"[Merger]"_s;
        QTest::newRow("hls, 1080")
            << u"/hls/master.m3u8"_s << DownloadFormat::video1080 << u"mp4"_s
            << QStringList{u"aac,audio"_s, u"h264,video,1080"_s} << u"[Merger]"_s;
        QTest::newRow("hls, 720") << u"/hls/master.m3u8"_s << DownloadFormat::video720 << u"mp4"_s
                                  << QStringList{u"aac,audio"_s, u"h264,video,720"_s}
                                  << u"[Merger]"_s;
    }
    void downloads()
    {
        QFETCH(QString, path);
        QFETCH(DownloadFormat, format);
        QFETCH(QString, suffix);
        QFETCH(QStringList, streams);
        QFETCH(QString, marker);
        const auto engineRun = realRun();
        QStringList statuses;
        // Connected before the start and kept as a list, because the last-stage text is a passing
        // one: when the model is idle again, status() already holds the final text. The list is
        // also what the marker check below searches.
        connect(engineRun->model.get(), &DownloadModel::statusChanged, this,
                [&] { statuses.append(engineRun->model->status()); });
        startDownload(*engineRun, path, format);
        QVERIFY(engineRun->waitUntilIdle(60'000));
        const DownloadModel& model = *engineRun->model;
        // QVERIFY2 rather than QCOMPARE, here and in the other tests, so that a failure prints the
        // engine's log, where the cause can be read.
        QVERIFY2(model.status() == succeeded, qPrintable(model.log().join(u'\n')));
        QVERIFY(!model.hasError());
        QCOMPARE(model.files().size(), 1);
        const QString file = model.files().first().toLocalFile();
        QCOMPARE(QFileInfo(file).suffix(), suffix);
        // The finished file must be alone in the folder. A leftover partial file, or the separate
        // video and audio from before a merge, fails the comparison.
        QCOMPARE(filesIn(engineRun->downloads.path()), QStringList{QFileInfo(file).fileName()});
        // The :: is needed: the column fetched above is a local variable named `streams`, which
        // hides the function of that name.
        QCOMPARE(::streams(file), streams);
        QVERIFY(!model.title().isEmpty());
        if (!marker.isEmpty()) {
            QVERIFY2(statuses.contains(lastStage), qPrintable(statuses.join(u", "_s)));
            QVERIFY(std::ranges::any_of(
                model.log(), [&](const QString& line) { return line.contains(marker); }));
        }
    }

    // Only an extract: the file holds the section's length and says it is an extract. A
    // section past the end is a failure with its own cause, even where the engine ends as if
    // all went well (a progressive file, cut to nothing).
    void sections_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<DownloadFormat>("format");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("name"); // empty: a failure
        QTest::addColumn<double>("seconds");
        const auto mp4 = DownloadFormat::videoBest;
        // The expected length is end minus start, here 5 - 2 = 3 seconds. The file name carries
        // the bounds with an en dash between them, so a hyphen in this text would not match.
        QTest::newRow("mp4, both bounds") << u"/long.mp4"_s << mp4 << u"0:02"_s << u"0:05"_s
                                          << u"long [long] (extrait 0:02–0:05).mp4"_s << 3.0;
        // Checks how a bound is written in the name: "6" becomes 0:06 and an empty end becomes
        // "fin". The ten-second file then leaves 10 - 6 = 4 seconds. In the next row an empty
        // start becomes 0:00 in the same way.
        QTest::newRow("mp4, to the end") << u"/long.mp4"_s << mp4 << u"6"_s << u""_s
                                         << u"long [long] (extrait 0:06–fin).mp4"_s << 4.0;
        QTest::newRow("mp3, from the start")
            << u"/long.mp4"_s << DownloadFormat::mp3 << u""_s << u"4"_s
            << u"long [long] (extrait 0:00–0:04).mp3"_s << 4.0;
        QTest::newRow("hls") << u"/long/index.m3u8"_s << DownloadFormat::video720 << u"0:03"_s
                             << u"0:06"_s << u"index [index] (extrait 0:03–0:06).mp4"_s << 3.0;
        // The source lasts ten seconds, so a start at 20 leaves nothing to extract. The empty name
        // sends the test to its failure branch, and the 0.0 is not used there.
        QTest::newRow("mp4, past the end")
            << u"/long.mp4"_s << mp4 << u"0:20"_s << u"0:30"_s << u""_s << 0.0;
        QTest::newRow("mp3, past the end")
            << u"/long.mp4"_s << DownloadFormat::mp3 << u"20"_s << u""_s << u""_s << 0.0;
        QTest::newRow("hls, past the end")
            << u"/long/index.m3u8"_s << mp4 << u"0:20"_s << u""_s << u""_s << 0.0;
    }
    void sections()
    {
        QFETCH(QString, path);
        QFETCH(DownloadFormat, format);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, name);
        QFETCH(double, seconds);
        const auto engineRun = realRun();
        // The bounds are set before startDownload(), which leaves them alone. The model is new in
        // each row, so an empty bound does not inherit one from the row before.
        engineRun->model->setSectionStart(start);
        engineRun->model->setSectionEnd(end);
        startDownload(*engineRun, path, format);
        QVERIFY(engineRun->waitUntilIdle(60'000));
        const DownloadModel& model = *engineRun->model;
        const QString log = model.log().join(u'\n');
        if (name.isEmpty()) {
            QVERIFY2(model.status() == failed, qPrintable(log));
            QCOMPARE(model.hint().text, u"L’extrait demandé commence après la fin de la vidéo."_s);
            return;
        }
        QVERIFY2(model.status() == succeeded, qPrintable(log));
        QCOMPARE(model.files().size(), 1);
        const QString file = model.files().first().toLocalFile();
        QCOMPARE(QFileInfo(file).fileName(), name);
        QByteArray duration;
        QVERIFY(run(u"ffprobe"_s,
                    {u"-v"_s, u"error"_s, u"-show_entries"_s, u"format=duration"_s, u"-of"_s,
                     u"csv=p=0"_s, file},
                    &duration));
        // A cut need not fall exactly on the asked time, hence the tolerance of one second. It is
        // narrow enough to catch a file that was not cut: 10 seconds against an expected 3 or 4 is
        // off by 7 or 6. Text that is not a number reads as 0 and fails too.
        QVERIFY2(qAbs(duration.trimmed().toDouble() - seconds) <= 1.0, duration.constData());
    }

    // A download cut off by a kill of the whole application, or by "Annuler et quitter", is
    // offered at the next launch; "Reprendre" finishes the same file from its partial one.
    void cutOffDownloadIsResumed_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("killed") << false;
        QTest::newRow("quit") << true;
    }
    void cutOffDownloadIsResumed()
    {
        QFETCH(bool, quit);
        QTemporaryDir folder;
        const QString link = m_base + u"/slow/mid.mp4"_s;
        QProcess owner;
        // The download to be cut off runs in a process of its own, so that it can be killed
        // without ending the test. It gets this test's settings folder, through which the model
        // built further down learns of the interrupted download.
        owner.start(
            QStringLiteral(ORVANTO_MODEL_OWNER),
            {u"cut-off"_s, m_settingsDir.path(), folder.path(), link, quit ? u"quit"_s : u""_s});
        QByteArray output;
        // The output is collected because a line may arrive in pieces; a complete one is needed
        // before the group number is read from it. valueAfter() gives -1 when the label is absent,
        // and the check below stops the test there.
        QVERIFY(QTest::qWaitFor(
            [&] {
                owner.waitForReadyRead(50);
                output += owner.readAllStandardOutput();
                return output.contains('\n');
            },
            60'000));
        const pid_t group = pid_t(valueAfter(output, "group"));
        QVERIFY2(group > 0, output.constData());
        if (quit) {
            QVERIFY(owner.waitForFinished(15'000));
            QVERIFY(owner.readAllStandardOutput().contains("quit stopped"));
        } else {
            // kill() sends SIGKILL, so the owner gets no chance to stop the engine or to save
            // anything. What the next launch offers must have been stored before this moment.
            owner.kill();
            QVERIFY(owner.waitForFinished(5000));
        }
        // Wait for the whole group, not just the owner: an engine still writing would make the
        // size of the partial file, measured below, out of date.
        QVERIFY(reapUntilGone(group, 10'000));
        const QStringList parts = QDir(folder.path()).entryList({u"*.part"_s}, QDir::Files);
        QCOMPARE(parts.size(), 1);
        // Measured before the second run, which extends this file and then renames it. The engine
        // must report this very number as the byte it resumes at.
        const qint64 partial = QFileInfo(folder.filePath(parts.first())).size();

        const auto engineRun = realRun();
        DownloadModel& model = *engineRun->model;
        QVERIFY(model.interrupted().has_value());
        QCOMPARE(model.interrupted()->link, link);
        QCOMPARE(model.hint().text, u"Le téléchargement de « mid » a été interrompu."_s);
        QCOMPARE(model.hint().action, FailureAction::resumeDownload);
        QCOMPARE(model.hint().alternative, FailureAction::forgetDownload);
        model.resumeInterrupted();
        // Link and folder both have to come back. The folder is the one the owner used, not the
        // download folder of this new run, so the partial file is found again.
        QCOMPARE(model.urlText(), link);
        QCOMPARE(model.folder(), QUrl::fromLocalFile(folder.path()));
        QVERIFY(engineRun->waitUntilIdle(90'000));
        QVERIFY2(model.status() == succeeded, qPrintable(model.log().join(u'\n')));
        QCOMPARE(filesIn(folder.path()), QStringList{u"mid [mid].mp4"_s});
        QCOMPARE(QFileInfo(folder.filePath(u"mid [mid].mp4"_s)).size(),
                 QFileInfo(m_media.filePath(u"mid.mp4"_s)).size());
        // This run began where the partial file ended.
        QVERIFY2(engineRun->logHas(u"[download] Resuming download at byte "_s +
                                   QString::number(partial)),
                 qPrintable(model.log().join(u'\n')));
        // One more new model stands for one more launch: after the completed download there must
        // be nothing left to offer.
        QVERIFY(!EngineRun().model->interrupted().has_value());
    }

    // Each failure ends with the usual texts and the hint of its cause.
    void failures_data()
    {
        QTest::addColumn<QString>("link"); // a path on the test's server, or a whole link
        QTest::addColumn<QString>("hint");
        const QString offline = u"Le site est injoignable."_s;
        QTest::newRow("404") << u"/missing.mp4"_s << u"La page ou le fichier est introuvable."_s;
        QTest::newRow("403") << u"/status/403/clip.mp4"_s
                             << u"Le site a refusé de livrer le fichier."_s;
        QTest::newRow("429") << u"/status/429/clip.mp4"_s
                             << u"Le site limite les téléchargements pour l’instant."_s;
        QTest::newRow("page without media")
            << u"/empty.html"_s
            << u"Ce site n’est pas pris en charge, ou la page ne contient pas de vidéo."_s;
        // Nothing is expected to listen on port 1, so the connection is refused at once. The next
        // row uses .invalid, a top-level domain reserved so that it does not resolve; both
        // failures have to give the same hint.
        QTest::newRow("connection refused") << u"http://127.0.0.1:1/clip.mp4"_s << offline;
        QTest::newRow("unresolvable host") << u"http://orvanto-test.invalid/clip.mp4"_s << offline;
    }
    void failures()
    {
        QFETCH(QString, link);
        QFETCH(QString, hint);
        const auto engineRun = realRun();
        engineRun->model->setUrlText(link.startsWith(u'/') ? m_base + link : link);
        engineRun->model->start();
        QVERIFY(engineRun->waitUntilIdle(90'000));
        const QString log = engineRun->model->log().join(u'\n');
        QCOMPARE(engineRun->model->status(), failed);
        QVERIFY(engineRun->model->hasError());
        QVERIFY2(engineRun->logHas(u"ERROR: "_s), qPrintable(log));
        QVERIFY(engineRun->model->files().isEmpty());
        QVERIFY2(engineRun->model->hint().text == hint, qPrintable(log));
    }

    // The browser's session: a Firefox profile of the test's own, named in the browser's profile
    // form, whose cookie opens a page that is refused without it.
    void browserSession_data()
    {
        QTest::addColumn<bool>("withSession");
        QTest::newRow("with the session") << true;
        QTest::newRow("without") << false;
    }
    void browserSession()
    {
        QFETCH(bool, withSession);
        QTemporaryDir profile;
        QVERIFY(run(u"python3"_s, {u"-c"_s, QString::fromLatin1(firefoxCookies),
                                   profile.filePath(u"cookies.sqlite"_s)}));
        writeSetting(u"browserSession"_s, withSession ? u"firefox:"_s + profile.path() : QString());
        const auto engineRun = realRun();
        startDownload(*engineRun, u"/session/page.html"_s, DownloadFormat::videoBest);
        QVERIFY(engineRun->waitUntilIdle(60'000));
        // Put back before the first check on the outcome. A failed check returns from the
        // function, and the setting would otherwise stay on for the tests that follow.
        writeSetting(u"browserSession"_s, QString());
        const DownloadModel& model = *engineRun->model;
        const QString log = model.log().join(u'\n');
        QVERIFY(!log.contains(u"orvanto"_s)); // the cookie's value is nowhere
        if (withSession) {
            QVERIFY2(model.status() == succeeded, qPrintable(log));
            QCOMPARE(model.files().size(), 1);
            return;
        }
        QCOMPARE(model.status(), failed);
        QCOMPARE(model.hint().text, u"Le site a refusé de livrer le fichier."_s);
        // The same page downloads with a session: both ways out are offered.
        QCOMPARE(model.hint().action, FailureAction::updateEngine);
        // The outcome without a session offers two ways out, an engine update first and the
        // browser's session second. Swapping them would fail here, as the order is part of what
        // the user sees.
        QCOMPARE(model.hint().alternative, FailureAction::useBrowserSession);
    }

    // A chosen session that cannot be read is said to be the cause, not the link: a profile
    // that is gone, a cookie store that is not a database.
    void unreadableBrowserSession_data()
    {
        QTest::addColumn<QByteArray>("cookies"); // the profile's cookies.sqlite; "" no profile
        QTest::newRow("profile gone") << QByteArray();
        QTest::newRow("cookie store damaged") << QByteArray("not a database, only text\n");
    }
    void unreadableBrowserSession()
    {
        QFETCH(QByteArray, cookies);
        QTemporaryDir home;
        const QString profile = home.filePath(u"profile"_s);
        // In the first row the array is empty and the folder is not created, so the setting names
        // a profile that does not exist. In the second the file object closes at the end of this
        // block, which puts the text on disk before the engine looks at it.
        if (!cookies.isEmpty()) {
            QVERIFY(QDir().mkpath(profile));
            QFile store(profile + u"/cookies.sqlite"_s);
            QVERIFY(store.open(QIODevice::WriteOnly) && store.write(cookies) == cookies.size());
        }
        writeSetting(u"browserSession"_s, QString(u"firefox:"_s + profile));
        const auto engineRun = realRun();
        startDownload(*engineRun, u"/session/page.html"_s, DownloadFormat::videoBest);
        QVERIFY(engineRun->waitUntilIdle(60'000));
        writeSetting(u"browserSession"_s, QString());
        const DownloadModel& model = *engineRun->model;
        QCOMPARE(model.status(), failed);
        QVERIFY2(model.hint().text == u"La session du navigateur choisi n’a pas pu être lue."_s,
                 qPrintable(model.log().join(u'\n')));
        QCOMPARE(model.hint().action, FailureAction::reviewBrowserSession);
    }

    // Title and cover in the file, subtitles in the MP4; a run that fails after the cover came
    // is still a failure.
    void tagsCoverAndSubtitles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<DownloadFormat>("format");
        QTest::addColumn<QString>("subtitles");
        QTest::addColumn<QStringList>("streams");
        // The number after each type tells whether the stream is an attached picture.
        // "mjpeg,video,1" is therefore the cover, and "h264,video,0" the film itself.
        QTest::newRow("mp4, tags and French subtitles")
            << u"/page.html"_s << DownloadFormat::videoBest << u"fr"_s
            << QStringList{u"aac,audio,0"_s, u"h264,video,0"_s, u"mjpeg,video,1"_s,
                           u"mov_text,subtitle,0"_s};
        // Subtitles are asked for here too, but an audio file has no place for them: cover and
        // sound are the two streams expected.
        QTest::newRow("mp3, tags") << u"/page.html"_s << DownloadFormat::mp3 << u"fr"_s
                                   << QStringList{u"mjpeg,video,1"_s, u"mp3,audio,0"_s};
        QTest::newRow("no media after the cover")
            << u"/gone.html"_s << DownloadFormat::videoBest << u"none"_s << QStringList();
    }
    void tagsCoverAndSubtitles()
    {
        QFETCH(QString, path);
        QFETCH(DownloadFormat, format);
        QFETCH(QString, subtitles);
        QFETCH(QStringList, streams);
        writeSetting(u"embedTags"_s, u"true"_s);
        writeSetting(u"subtitles"_s, subtitles);
        const auto engineRun = realRun();
        startDownload(*engineRun, path, format);
        QVERIFY(engineRun->waitUntilIdle(60'000));
        // Both settings go back before the checks, for a failed check would leave them on for
        // later tests.
        writeSetting(u"embedTags"_s, u"false"_s);
        writeSetting(u"subtitles"_s, u"none"_s);
        const DownloadModel& model = *engineRun->model;
        const QString log = model.log().join(u'\n');
        if (streams.isEmpty()) {
            // The cover came before the media failed; it is no downloaded file.
            QVERIFY2(filesIn(engineRun->downloads.path()).join(u' ').contains(u".jpg"_s),
                     qPrintable(log));
            QCOMPARE(model.status(), failed);
            QVERIFY(model.hasError());
            QVERIFY(model.files().isEmpty());
            return;
        }
        QVERIFY2(model.status() == succeeded, qPrintable(log));
        QCOMPARE(model.files().size(), 1);
        const QString file = model.files().first().toLocalFile();
        QByteArray probe;
        QVERIFY(run(
            u"ffprobe"_s,
            {u"-v"_s, u"error"_s, u"-show_entries"_s,
             u"stream=codec_name,codec_type:stream_disposition=attached_pic:format_tags=title"_s,
             u"-of"_s, u"csv=p=0"_s, file},
            &probe));
        QStringList lines = QString::fromUtf8(probe).split(u'\n', Qt::SkipEmptyParts);
        // ffprobe prints the streams first and the tags of the container last, so the last line is
        // the title. It has to be taken off before the sort, which would mix it in among the
        // streams.
        const QString title = lines.takeLast().trimmed();
        lines.sort();
        QCOMPARE(lines, streams);
        QCOMPARE(title, model.title());
    }

    // The engine writes on into a folder removed under it, then fails without saying why.
    void folderRemovedDuringTheRun()
    {
        const auto engineRun = realRun();
        // A folder inside the run's own download folder, so that its removal leaves the temporary
        // folder itself in place for the run to clean up.
        const QString folder = engineRun->downloads.filePath(u"gone"_s);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(engineRun->chooseFolder(folder));
        startDownload(*engineRun, u"/slow/mid.mp4"_s, DownloadFormat::videoBest);
        // A known fraction shows that data is arriving. Removing the folder before that would test
        // a folder missing from the start, not one lost during the download.
        QVERIFY(waitUntil([&] { return engineRun->model->fraction().has_value(); }, 60'000));
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(engineRun->waitUntilIdle(60'000));
        QCOMPARE(engineRun->model->status(), failed);
        QCOMPARE(engineRun->model->hint().text,
                 u"Le dossier a disparu pendant le téléchargement."_s);
    }

    // A folder on a small file system: the engine's full disk, and a run that ends with status
    // 0 on a disk left full (as ffmpeg does during an MP3 extraction), are both failures. aria2c,
    // for an accelerated download, tells it by its exit status alone.
    void fullDisk_data()
    {
        QTest::addColumn<bool>("accelerated");
        QTest::newRow("engine") << false;
        QTest::newRow("aria2c") << true;
    }
    void fullDisk()
    {
        QFETCH(bool, accelerated);
        // The guard has to live to the end of the test, since the download starts further down. It
        // is also made for the plain engine, where it saves the preference as off.
        const auto downloader = accelerate(accelerated);
        if (accelerated && !downloader)
            QSKIP("aria2c is not installed");
        QTemporaryDir mountPoint;
        const QString folder = mountPoint.path();
        QProcess mount;
        // Mounting needs privileges that an ordinary user lacks, so a refusal skips the test. The
        // 2 MiB of this file system are too small for the 8 MiB of big.mp4.
        mount.start(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=2m"_s, u"tmpfs"_s, folder});
        if (!mount.waitForFinished() || mount.exitCode() != 0)
            QSKIP(qPrintable(u"mounting a small tmpfs is not allowed here: "_s +
                             QString::fromLocal8Bit(mount.readAllStandardError())));
        // Locals are destroyed in reverse order, and this relies on it: the run made below ends
        // first, then the disk is unmounted, then the mount point is removed. -l detaches the file
        // system even if something still holds it open.
        const auto unmount = qScopeGuard([&] {
            QProcess::execute(u"umount"_s, {u"-l"_s, folder});
        });
        const auto engineRun = realRun();
        QVERIFY(engineRun->chooseFolder(folder));
        startDownload(*engineRun, u"/big.mp4"_s, DownloadFormat::videoBest);
        QVERIFY(engineRun->waitUntilIdle(60'000));
        const QString log = engineRun->model->log().join(u'\n');
        QCOMPARE(engineRun->model->status(), failed);
        QVERIFY2(engineRun->model->hint().text == u"Le disque est plein."_s, qPrintable(log));
        QCOMPARE(engineRun->model->hint().action, FailureAction::chooseFolder);

        // The disk is still full from the run above, so an end with status 0 is reported by hand
        // under the current generation. The model has to look at the disk and not take the
        // engine's word for success.
        engineRun->model->finished(0, engineRun->model->generation());
        QCOMPARE(engineRun->model->status(), failed);
        QCOMPARE(engineRun->model->hint().text, u"Le disque est plein."_s);

        // What the engine names comes first: a refusal on a disk left full is a refusal.
        receiveText(*engineRun->model,
                    u"ERROR: [generic] x: Unable to download webpage: HTTP Error "
                    u"403: Forbidden"_s,
                    engineRun->model->generation());
        engineRun->model->finished(1, engineRun->model->generation());
        QCOMPARE(engineRun->model->hint().text, u"Le site a refusé de livrer le fichier."_s);
    }

    // Without the playlist choice a page of three videos gives one file; with it, three.
    void playlistChoice_data()
    {
        QTest::addColumn<bool>("playlist");
        QTest::addColumn<int>("files");
        QTest::newRow("one item") << false << 1;
        QTest::newRow("whole playlist") << true << 3;
    }
    void playlistChoice()
    {
        QFETCH(bool, playlist);
        QFETCH(int, files);
        const auto engineRun = realRun();
        startDownload(*engineRun, u"/three.html"_s, DownloadFormat::videoBest, playlist);
        QVERIFY(engineRun->waitUntilIdle(90'000));
        QVERIFY2(engineRun->model->status() == succeeded,
                 qPrintable(engineRun->model->log().join(u'\n')));
        QCOMPARE(engineRun->model->files().size(), files);
        // Counted on disk as well as in the model, so a file the model does not know of, or one it
        // names that is not there, is noticed.
        QCOMPARE(filesIn(engineRun->downloads.path()).size(), files);
    }

    // "Téléchargement accéléré" on a server that caps each connection: aria2c's readout moves
    // the bar and names the speed, and stays out of the log; a cancel stops aria2c with the
    // engine and keeps its partial file, which the next run completes.
    void acceleratedDownload()
    {
        const auto downloader = accelerate(true);
        if (!downloader)
            QSKIP("aria2c is not installed");
        const auto engineRun = realRun();
        DownloadModel& model = *engineRun->model;
        QList<double> shares;
        // The fraction can be empty, when the model does not know how far it is; those changes are
        // left out, so the list holds real values alone.
        connect(&model, &DownloadModel::fractionChanged, this, [&] {
            if (model.fraction())
                shares.append(*model.fraction());
        });
        QStringList details;
        connect(&model, &DownloadModel::detailChanged, this,
                [&] { details.append(model.detail()); });
        startDownload(*engineRun, u"/slow/big.mp4"_s, DownloadFormat::videoBest);
        QVERIFY(engineRun->waitUntilIdle(90'000));
        const QString log = model.log().join(u'\n');
        QVERIFY2(model.status() == succeeded, qPrintable(log));
        QVERIFY2(std::ranges::any_of(shares, [](double share) { return share > 0 && share < 1; }),
                 qPrintable(log));
        // The bar must not move backwards. Checked before the next run starts, because this
        // handler stays connected and would add that run's values, which begin low again.
        QVERIFY(std::ranges::is_sorted(shares));
        QVERIFY2(std::ranges::any_of(
                     details, [](const QString& detail) { return detail.contains(u"/s"_s); }),
                 qPrintable(details.join(u" | ")));
        QVERIFY2(!log.contains(u"[#"_s) && !log.contains(u"\x1b"_s), qPrintable(log));
        const QString file = engineRun->downloads.filePath(u"big [big].mp4"_s);
        QVERIFY(sameContent(file, m_media.filePath(u"big.mp4"_s)));
        QVERIFY(QFile::remove(file));

        // aria2c notes what it has every second, and the engine kills it right after the
        // interrupt: a cancel a second or more in leaves notes with something in them.
        startDownload(*engineRun, u"/slow/huge.mp4"_s, DownloadFormat::videoBest);
        // A quarter of 32 MiB is 8 MiB, enough at the capped speed for aria2c to have saved its
        // notes at least once.
        QVERIFY(waitUntil([&] { return model.fraction().value_or(0) >= 0.25; }, 60'000));
        model.cancel();
        QVERIFY(engineRun->waitUntilIdle(10'000));
        QCOMPARE(model.status(), cancelled);
        // Searched by the download folder and not by the bundle: aria2c is the system's own
        // program, and it is recognised by the path in its arguments.
        QVERIFY(
            waitUntil([&] { return runningFrom(engineRun->downloads.path()).isEmpty(); }, 3000));
        // Both files are needed for the resume: the partial data, and beside it aria2c's notes on
        // which pieces it already has.
        QCOMPARE(filesIn(engineRun->downloads.path()).join(u", "),
                 u"huge [huge].mp4.part, huge [huge].mp4.part.aria2"_s);

        // A mark in what the partial file already holds: a resume keeps it, a fresh start
        // would not.
        const QString huge = engineRun->downloads.filePath(u"huge [huge].mp4"_s);
        QFile part(huge + u".part"_s);
        // ReadWrite keeps the content; WriteOnly alone would empty the file. The original begins
        // with 0, so 0xff can come from here and from nowhere else, and it survives only if this
        // piece is not fetched again.
        QVERIFY(part.open(QIODevice::ReadWrite) && part.write("\xff") == 1);
        // Closed before the start, so that the mark is on disk when aria2c opens the file.
        part.close();
        model.start();
        QVERIFY(engineRun->waitUntilIdle(90'000));
        QVERIFY2(model.status() == succeeded, qPrintable(model.log().join(u'\n')));
        QCOMPARE(filesIn(engineRun->downloads.path()), QStringList{u"huge [huge].mp4"_s});
        QFile done(huge);
        QFile original(m_media.filePath(u"huge.mp4"_s));
        QVERIFY(done.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        // Reads the marked byte and leaves the position at 1. The original skips one byte to
        // match, so the rest of the two files is compared from the same place.
        QCOMPARE(done.read(1), QByteArray("\xff"));
        QVERIFY(original.skip(1) == 1 && done.readAll() == original.readAll());
    }

    void cancelDuringADownload()
    {
        const auto engineRun = realRun();
        startDownload(*engineRun, u"/slow/big.mp4"_s, DownloadFormat::videoBest);
        // Waits until data is arriving, so the cancel reaches an engine that is downloading and
        // has a partial file to leave behind.
        QVERIFY(waitUntil([&] { return engineRun->model->fraction().has_value(); }, 30'000));
        QElapsedTimer clock;
        clock.start();
        engineRun->model->cancel();
        QVERIFY(engineRun->waitUntilIdle(10'000));
        // SIGINT stopped it: the engine said so, and it was gone before SIGTERM's turn at 3 s,
        // however slow the machine.
        QVERIFY(engineRun->logHas(u"ERROR: Interrupted by user"_s));
        QCOMPARE_LT(clock.elapsed(), 3000);
        QCOMPARE(engineRun->model->status(), cancelled);
        const QStringList left = filesIn(engineRun->downloads.path());
        QCOMPARE(left.size(), 1);
        QVERIFY2(left.first().endsWith(u".part"_s), qPrintable(left.first()));
        // The engine's programs were started from the bundle, so its folder finds any that
        // outlived the cancel. They get three seconds, as the model may be idle a moment before
        // the last of them is gone.
        QVERIFY(waitUntil([&] { return runningFrom(engineRun->bundle.root()).isEmpty(); }, 3000));
    }

    void quitDuringADownload()
    {
        const auto engineRun = realRun();
        startDownload(*engineRun, u"/slow/big.mp4"_s, DownloadFormat::videoBest);
        QVERIFY(waitUntil([&] { return engineRun->model->fraction().has_value(); }, 30'000));
        QList<bool> answers;
        engineRun->model->cancelForQuit([&](bool stopped) { answers.append(stopped); });
        // The answer must not come from inside the call: the engine is still running at this
        // point, and "stopped" would not yet be true.
        QVERIFY(answers.isEmpty());
        QVERIFY(waitUntil([&] { return !answers.isEmpty(); }, 10'000));
        QCOMPARE(answers, QList<bool>{true});
        QVERIFY(engineRun->waitUntilIdle(5000));
        // Leaves time for a second answer to arrive; without this wait the count below would pass
        // before one could be seen.
        QTest::qWait(300);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(runningFrom(engineRun->bundle.root()), QStringList());
    }

    void secondRunKeepsTheFile()
    {
        const auto engineRun = realRun();
        startDownload(*engineRun, u"/clip.mp4"_s, DownloadFormat::videoBest);
        QVERIFY(engineRun->waitUntilIdle(60'000));
        QCOMPARE(engineRun->model->status(), succeeded);
        const QString file = engineRun->model->files().first().toLocalFile();
        const QFileInfo before(file);
        const QDateTime modified = before.lastModified();
        QTest::qWait(1100); // a rewrite would show in the modification time

        // The same model starts again with nothing changed, so the engine meets its own finished
        // file. The run must still count as a success although nothing is downloaded.
        engineRun->model->start();
        QVERIFY(engineRun->waitUntilIdle(60'000));
        QVERIFY2(engineRun->model->status() == succeeded,
                 qPrintable(engineRun->model->log().join(u'\n')));
        QCOMPARE(QFileInfo(file).lastModified(), modified);
        QCOMPARE(QFileInfo(file).size(), before.size());
        QCOMPARE(filesIn(engineRun->downloads.path()), QStringList{QFileInfo(file).fileName()});
    }
};

// Provides main() with a QCoreApplication, so no display is needed. The .moc file is included
// because the class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(RealEngineTest)
#include "RealEngineTest.moc"
