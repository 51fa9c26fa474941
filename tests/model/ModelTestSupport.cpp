#include "ModelTestSupport.h"

#include "EngineProcess.h"
#include "SettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <csignal>

// POSIX leaves this declaration to the program; posix_spawn needs it to pass on the environment.
extern char** environ;

// Test builds let the environment redirect engine releases and name the signing key.
extern "C" bool orvanto_release_overrides_enabled()
{
    return true;
}

namespace orvanto::test {

namespace {

// QFile::copy refuses to overwrite, so a target that already exists aborts the test program. It
// also carries over the permissions, which keeps a copied program executable.
void install(const QString& source, const QString& target)
{
    QDir().mkpath(QFileInfo(target).path());
    if (!QFile::copy(source, target))
        qFatal("cannot copy %s to %s", qPrintable(source), qPrintable(target));
}

// Replaces whatever the target held and adds the execute bits a new file lacks. Unlike install, it
// creates no folder, so the target's folder must exist.
void installScript(const QString& target, const QByteArray& script)
{
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(target));
    file.write(script);
    file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

} // namespace

TestBundle::TestBundle()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
    const EngineBundle target = bundle();
    install(QStringLiteral(ORVANTO_ENGINE_RUNNER), target.launcher());
    install(QStringLiteral(ORVANTO_FAKE_ENGINE), target.ytDlp());
    install(QStringLiteral(ORVANTO_ARIA2C_LINES), target.aria2cLines());
    for (const char* name : {"ffmpeg", "ffprobe", "deno"})
        installScript(target.engine(QLatin1String(name)), "#!/bin/sh\nexit 0\n");
}

// The old entry goes first because a link cannot be created over an existing name. The target
// stays where it is, so it must outlive the bundle.
void TestBundle::linkEngine(const QString& name, const QString& target) const
{
    const QString path = bundle().engine(name);
    QFile::remove(path);
    if (!QFile::link(target, path))
        qFatal("cannot link %s to %s", qPrintable(path), qPrintable(target));
}

QProcessEnvironment childSettingsEnvironment(const QString& configFolder, const QString& downloads)
{
    // The temporary QSettings is destroyed at the end of this statement, which puts the value on
    // disk before a child can start. The path is where QSettings looks under XDG_CONFIG_HOME for
    // the two names used in settings().
    QSettings(configFolder + QStringLiteral("/Kestrine/Orvanto.conf"), QSettings::IniFormat)
        .setValue(QStringLiteral("folder"), downloads);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
    return environment;
}

// Returns a null string when nothing is missing, otherwise a message saying what to set. Only
// yt-dlp and deno are checked; linkInto looks up ffmpeg and ffprobe on PATH itself.
QString RealEngines::missing() const
{
    if (ytDlp.isEmpty() || !QFileInfo(ytDlp).isExecutable())
        return QStringLiteral("ORVANTO_TEST_YTDLP names no executable yt-dlp; set it to a current "
                              "one (scripts/test uses ../shared/engines/yt-dlp when it is there)");
    if (deno.isEmpty())
        return QStringLiteral("no deno: set ORVANTO_TEST_DENO (scripts/test installs it from npm)");
    return {};
}

void RealEngines::linkInto(const TestBundle& bundle) const
{
    bundle.linkEngine(QStringLiteral("yt-dlp"), ytDlp);
    bundle.linkEngine(QStringLiteral("ffmpeg"),
                      QStandardPaths::findExecutable(QStringLiteral("ffmpeg")));
    bundle.linkEngine(QStringLiteral("ffprobe"),
                      QStandardPaths::findExecutable(QStringLiteral("ffprobe")));
    bundle.linkEngine(QStringLiteral("deno"), deno);
}

// For deno the environment variable wins, then the copy under the source tree, then PATH. A
// variable that is set is taken as it stands, without a check that it is executable.
RealEngines RealEngines::fromEnvironment()
{
    QString deno = qEnvironmentVariable("ORVANTO_TEST_DENO");
    // Where scripts/install-deno leaves it, for a ctest run without scripts/test.
    const QString installed =
        QStringLiteral(ORVANTO_SOURCE_DIR "/.cache/deno/node_modules/.bin/deno");
    if (deno.isEmpty() && QFileInfo(installed).isExecutable())
        deno = QFileInfo(installed).canonicalFilePath();
    if (deno.isEmpty())
        deno = QStandardPaths::findExecutable(QStringLiteral("deno"));
    return {qEnvironmentVariable("ORVANTO_TEST_YTDLP"), deno};
}

MediaServer::MediaServer(const QString& folder, const QString& certificate)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral(ORVANTO_MEDIA_SERVER), folder};
    if (!certificate.isEmpty())
        arguments << certificate;
    m_process.start(QStringLiteral("python3"), arguments);
    if (!m_process.waitForReadyRead(10'000))
        return;
    const QByteArray line = m_process.readLine().trimmed();
    if (line.startsWith("port "))
        m_base = (certificate.isEmpty() ? QStringLiteral("http") : QStringLiteral("https")) +
                 QStringLiteral("://127.0.0.1:") + QString::fromLatin1(line.mid(5));
}

MediaServer::~MediaServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel(); // the server ends when its input closes
    if (!m_process.waitForFinished(5000))
        m_process.kill();
}

// The launcher in the bundle is a copy, so overwriting it leaves the built one untouched for other
// tests.
void TestBundle::replaceLauncher(const QString& script) const
{
    installScript(bundle().launcher(), script.toUtf8());
}

EngineBundle TestBundle::bundle() const
{
    return EngineBundle::forApplicationDir(m_dir.path() + QStringLiteral("/bin"));
}

// Nothing is answered here: the callback is kept so that the test decides when the user "chooses".
// A second request replaces a callback still waiting.
void FakeDesktopServices::chooseFolder(const FolderRequest& request, FolderChosen done)
{
    folderRequests.append(request);
    pendingChoice = std::move(done);
}

// QSettings::setPath has no effect on QSettings objects that already exist, so this belongs before
// the first use of settings.
void useTemporarySettings(const QString& folder)
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
}

namespace {

// QSettings cannot be copied; returning it works because the object is built directly in the
// caller's place.
QSettings settings()
{
    return QSettings(QStringLiteral("Kestrine"), QStringLiteral("Orvanto"));
}

} // namespace

// An invalid QVariant removes the key, which lets a test return to the default.
void writeSetting(const QString& key, const QVariant& value)
{
    // What the application queued earlier lands first, so this value is the newest.
    SettingsStore::flush();
    QSettings store = settings();
    if (value.isValid())
        store.setValue(key, value);
    else
        store.remove(key);
}

QVariant readSetting(const QString& key)
{
    SettingsStore::flush();
    return settings().value(key);
}

// The space added to the label keeps "late" from matching a "late-wall 12" line. From "rss-peak
// 5120" the label "rss-peak" gives 5120. The first matching line counts, and -1 means there was
// none.
long valueAfter(const QByteArray& output, const QByteArray& label)
{
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith(QByteArray(label + ' ')))
            return line.mid(label.size() + 1).split(' ').first().toLong();
    }
    return -1;
}

QString fakeLink(const QString& pathAndQuery)
{
    return QStringLiteral("https://fake.test") + pathAndQuery;
}

bool groupIsGone(pid_t group)
{
    return EngineProcess::groupIsGone(group);
}

// A dead process stays in its group until its parent reaps it, so the group cannot empty without
// the waitpid loop. That loop reaches only children of this process: for orphans, the caller must
// first become a subreaper.
bool reapUntilGone(pid_t group, int timeoutMs)
{
    return waitUntil(
        [group] {
            while (waitpid(-group, nullptr, WNOHANG) > 0) {
            }
            return groupIsGone(group);
        },
        timeoutMs);
}

// The first argument must be a path, as posix_spawn does not search PATH. The child joins the
// group before its program runs, so it is never seen outside it. Returns -1 on failure.
pid_t spawnIntoGroup(pid_t group, std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    // By reference, because argv keeps pointers into these strings until the spawn.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, group);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv.front(), nullptr, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// The predicate runs once up front, then at each 5 ms poll, and once more for the result, so it
// must bear repetition. A condition that comes true just as time runs out still counts as success.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    // A real event loop, unlike QTest::qWaitFor's sleeps, serves each line's hand-over at once.
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (predicate() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(5);
    if (!predicate())
        loop.exec();
    return predicate();
}

EngineRun::EngineRun()
{
    // Stored before the model exists, so the model finds it however early it reads its settings.
    writeSetting(QStringLiteral("folder"), downloads.path());
    model = std::make_unique<DownloadModel>(bundle.bundle(), services);
    // Engine processes whose launcher has died now become children of this process, where
    // reapOrphans can collect them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    QObject::connect(&m_reaper, &QTimer::timeout, [this] { reapOrphans(); });
    m_reaper.start(10);
}

// Only the engine's own processes, named in its output: the launchers belong to their waiters.
void EngineRun::reapOrphans()
{
    if (!model)
        return;
    for (const QString& line : model->log()) {
        const qsizetype at = line.indexOf(QLatin1String(" pid "));
        // The number must end the line for toInt to read it: "pid 4321" gives 4321. Each tick
        // scans the whole log again; a process already reaped merely makes waitpid fail, and
        // WNOHANG keeps a live one from blocking the event loop.
        if (at >= 0)
            waitpid(line.mid(at + 5).toInt(), nullptr, WNOHANG);
    }
}

EngineRun::~EngineRun()
{
    // Nothing a test started may outlive it.
    if (!waitUntil([this] { return !model->isRunning(); }, 15'000)) {
        // qFail records the failure and returns, so the cleanup below still runs.
        QTest::qFail("an engine is still running after its test", __FILE__, __LINE__);
        for (const pid_t group : groups)
            kill(-group, SIGKILL); // a failed test leaves nothing behind either
    }
    for (const pid_t group : groups) {
        // The reaper timer keeps firing inside this wait; without it, dead orphans would hold
        // their group open until the timeout.
        if (!waitUntil([group] { return groupIsGone(group); }, 10'000))
            QTest::qFail(qPrintable(QStringLiteral("engine group %1 outlived its test").arg(group)),
                         __FILE__, __LINE__);
    }
}

void EngineRun::startLink(const QString& pathAndQuery)
{
    model->setUrlText(fakeLink(pathAndQuery));
    model->start();
}

bool EngineRun::chooseFolder(const QString& path)
{
    model->chooseFolder();
    // Works only if the model has asked the desktop service by the time its chooseFolder returns,
    // since that request supplies the callback.
    services.pendingChoice(QUrl::fromLocalFile(path));
    return waitUntil([&] { return model->folder() == QUrl::fromLocalFile(path); }, 5000);
}

// Starts a link whose engine announces itself and returns its process group, or -1. In "ready
// group 4242 ..." field 2, counted from zero, is 4242. The group is remembered so that the
// destructor can check that it ended.
pid_t EngineRun::startWaiting(const QString& pathAndQuery)
{
    startLink(pathAndQuery);
    if (!waitForLog(QStringLiteral("ready group ")))
        return -1;
    const pid_t group =
        logLine(QStringLiteral("ready group ")).section(QLatin1Char(' '), 2, 2).toInt();
    if (group <= 0)
        return -1;
    groups.append(group);
    return group;
}

bool EngineRun::logHas(const QString& prefix) const
{
    return !logLine(prefix).isNull();
}

// Gives the oldest matching line still in the log. Without a match the string is null, which is
// what logHas tests.
QString EngineRun::logLine(const QString& prefix) const
{
    for (const QString& line : model->log()) {
        if (line.startsWith(prefix))
            return line;
    }
    return {};
}

bool EngineRun::waitForLog(const QString& prefix, int timeoutMs) const
{
    return waitUntil([&] { return logHas(prefix); }, timeoutMs);
}

// A model that has not been started is idle too, so this returns true at once if called before
// startLink.
bool EngineRun::waitUntilIdle(int timeoutMs) const
{
    return waitUntil([&] { return !model->isRunning(); }, timeoutMs);
}

} // namespace orvanto::test
