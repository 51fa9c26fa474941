#pragma once

#include "DesktopServices.h"
#include "DownloadModel.h"
#include "EngineBundle.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanto::test {

// A bundle in a temporary folder: the real engine-runner, the fake engine as yt-dlp and
// stand-ins for ffmpeg, ffprobe and deno, in the install tree's shape.
class TestBundle
{
public:
    TestBundle();
    EngineBundle bundle() const;
    QString root() const { return m_dir.path(); }
    // A stand-in launcher, as an executable script.
    void replaceLauncher(const QString& script) const;
    // A real program in place of an engine's stand-in.
    void linkEngine(const QString& name, const QString& target) const;

private:
    QTemporaryDir m_dir;
};

class FakeDesktopServices : public DesktopServices
{
public:
    void chooseFolder(const FolderRequest& request, FolderChosen done) override;
    void revealFiles(const QList<QUrl>& files) override { revealed.append(files); }
    void openUrl(const QUrl& url) override { opened.append(url); }
    QString clipboardText() const override { return readClipboard ? readClipboard() : clipboard; }
    void setClipboardText(const QString& text) override { clipboard = text; }

    // Where a window test reads the desktop's real clipboard instead.
    std::function<QString()> readClipboard;

    QList<FolderRequest> folderRequests;
    FolderChosen pendingChoice;
    QList<QList<QUrl>> revealed;
    QList<QUrl> opened;
    QString clipboard;
};

// Settings and standard locations of this test process go to `folder`.
void useTemporarySettings(const QString& folder);
void writeSetting(const QString& key, const QVariant& value);
QVariant readSetting(const QString& key);

QString fakeLink(const QString& pathAndQuery);

// The number after `label ` on a line of a helper's output, or -1.
long valueAfter(const QByteArray& output, const QByteArray& label);

// The environment of a child Orvanto whose settings live in `configFolder` and name `downloads`
// as the download folder.
QProcessEnvironment childSettingsEnvironment(const QString& configFolder, const QString& downloads);

// A model with a real bundle and a writable download folder, for runs of the fake engine.
// The test process adopts the engine's orphans and reaps them at once, as a desktop's init
// does; this machine's init reaps them only after a second or two, which a group probe sees.
struct EngineRun
{
    EngineRun();
    ~EngineRun();

    // Starts the fake engine on `pathAndQuery` and waits until it says it is ready.
    // Returns the engine's process group.
    pid_t startWaiting(const QString& pathAndQuery);
    void startLink(const QString& pathAndQuery);
    // Picks `path` in the (fake) folder chooser; true once the model uses it.
    bool chooseFolder(const QString& path);
    bool waitForLog(const QString& prefix, int timeoutMs = 10'000) const;
    bool waitUntilIdle(int timeoutMs = 15'000) const;
    bool logHas(const QString& prefix) const;
    // The first log line with this prefix, or nothing.
    QString logLine(const QString& prefix) const;

    QTemporaryDir downloads;
    TestBundle bundle;
    FakeDesktopServices services;
    std::unique_ptr<DownloadModel> model;
    QList<pid_t> groups;

private:
    void reapOrphans();
    QTimer m_reaper;
};

// The real engines named by ORVANTO_TEST_YTDLP and ORVANTO_TEST_DENO (or deno on PATH).
struct RealEngines
{
    QString ytDlp;
    QString deno;
    // Empty when both are there, else why they are not.
    QString missing() const;
    // Puts them, and the system's ffmpeg and ffprobe, in place of the stand-ins.
    void linkInto(const TestBundle& bundle) const;
    static RealEngines fromEnvironment();
};

// tests/fixtures/media-server.py serving `folder` on a free port of 127.0.0.1, for as long as
// this object lives; over HTTPS with the certificate and key in the PEM file `certificate`.
class MediaServer
{
public:
    explicit MediaServer(const QString& folder, const QString& certificate = {});
    ~MediaServer();
    // "http://127.0.0.1:PORT" (or https), or empty when the server did not start.
    const QString& base() const { return m_base; }

private:
    QProcess m_process;
    QString m_base;
};

bool groupIsGone(pid_t group);
// For a test that is the subreaper of `group`'s orphans: reaps them as they end, until the
// group is gone or the time is up.
bool reapUntilGone(pid_t group, int timeoutMs);
// Starts `arguments` as a child of this test, in the process group `group`; -1 on failure.
pid_t spawnIntoGroup(pid_t group, std::vector<std::string> arguments);
// Runs an event loop until `predicate` holds or the time is up.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs);

// A line of engine output, given as text, handed to the model in UTF-8 as the reader does.
inline void receiveText(DownloadModel& model, const QString& line, const QUuid& token)
{
    model.receive(line.toStdString(), token);
}

} // namespace orvanto::test
