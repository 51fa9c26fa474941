#pragma once

#include "ReleaseFetch.h"
#include "ReleaseSource.h"
#include "SignatureCheck.h"

#include <QBuffer>
#include <QFile>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace orvanto {

class DownloadModel;
class UserEngines;
class VersionProbe;

// Brings the engine up to date from its latest official release: the release's checksum list
// must carry the engine's signing key's signature, the downloaded yt-dlp must match its line in
// that list, then give a version newer than the engine in use. Only then is it installed in the
// user's engines folder, and never under a running download. Everything runs in the background.
class EngineUpdater : public QObject
{
    Q_OBJECT

public:
    enum class Outcome
    {
        updated,
        upToDate,
        notNewer,
        offline,
        serverError,
        notSigned,
        signatureRefused,
        noVerifier,
        checksumRefused,
        interrupted,
        tooLarge,
        insecure,
        noNetworkModule,
        broken,
        writeFailed,
        cancelled,
    };

    EngineUpdater(DownloadModel& model, UserEngines& engines, QObject* parent = nullptr);
    ~EngineUpdater() override;

    bool isBusy() const { return m_busy; }
    UserEngines& engines() const { return m_engines; }
    void check(EngineChannel channel);
    void cancel();

    bool canRollBack() const;
    // Puts the user's previous engine back (or the bundle's); what happened, in French.
    QString rollBack();

    // The version of the engine downloads use, read in the background when not yet known.
    void readVersionInUse(QObject* context, std::function<void(const QString&)> done);

    static constexpr qint64 maxListBytes = 1 << 20;
    static constexpr qint64 maxEngineBytes = 64 << 20;

signals:
    void busyChanged();
    void stepChanged(const QString& step);
    void progress(qint64 received, qint64 total);
    void finished(orvanto::EngineUpdater::Outcome outcome, const QString& message);

private:
    ReleaseNetwork* network();
    void fetch(const QString& file, qint64 maxBytes, QIODevice& sink, std::function<void()> next);
    void verifySignature();
    void downloadEngine();
    void probeDownload();
    void installWhenIdle();
    void install();
    void conclude(Outcome outcome, const QString& message);
    void concludeFetch(const QString& file, ReleaseFetch::Failure failure,
                       const ReleaseFetch& fetch);
    void concludeStorage(int error);

    DownloadModel& m_model;
    UserEngines& m_engines;
    std::unique_ptr<ReleaseNetwork> m_network; // made by network(), at the first check

    bool m_busy = false;
    EngineChannel m_channel = EngineChannel::stable;
    QString m_versionInUse;
    QByteArray m_sha256InUse;
    QBuffer m_sums;
    QBuffer m_signature;
    QByteArray m_expectedSha256;
    QString m_newVersion;
    // Removed unless installed. Not a QTemporaryFile: its handle stays open after close(), and
    // a file open for writing cannot be run.
    std::unique_ptr<QFile> m_download;
    QPointer<ReleaseFetch> m_fetch;
    QPointer<SignatureCheck> m_signatureCheck;
    QPointer<VersionProbe> m_probe;
    QMetaObject::Connection m_waitForIdle;
};

} // namespace orvanto
