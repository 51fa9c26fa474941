/*
 * Runs one engine update at a time as a chain of asynchronous steps: find the version in use,
 * fetch the checksum list and its signature, verify them, fetch the engine, probe it and install
 * it once no download is running. The signature vouches for the list and the list for the engine,
 * so the steps cannot change places. A step's finished signal starts the next one, and a run ends
 * in conclude(), which clears the shared buffers, the partial file and the busy flag before it
 * reports. Rolling back is synchronous and is refused during a run.
 */
#include "EngineUpdater.h"

#include "DownloadModel.h"
#include "EngineRelease.h"
#include "NetworkModule.h"
#include "SystemError.h"
#include "UpdateSettings.h"
#include "UserEngines.h"
#include "VersionProbe.h"

#include <QFile>
#include <QUuid>

#include <cerrno>

namespace orvanto {

namespace {

const QString engineFile = QStringLiteral("yt-dlp");
const QString sumsFile = QStringLiteral("SHA2-256SUMS");
const QString signatureFile = QStringLiteral("SHA2-256SUMS.sig");

QString storageErrorText(int error)
{
    return QString::fromStdString(engineStorageErrorDescription(error));
}

bool isNewer(const QString& candidate, const QString& inUse)
{
    // An engine in use that gives no version is older than any that does.
    const auto order = compareEngineVersions(candidate.toStdString(), inUse.toStdString());
    // Without an order between the two, the candidate counts as newer only if the version in use
    // is empty. An unreadable but non-empty version in use therefore blocks the update.
    return order ? *order == std::strong_ordering::greater : inUse.isEmpty();
}

} // namespace

EngineUpdater::EngineUpdater(DownloadModel& model, UserEngines& engines, QObject* parent)
    : QObject(parent), m_model(model), m_engines(engines)
{}

// The steps go before the network their transfers belong to.
EngineUpdater::~EngineUpdater()
{
    // Disconnected first, so that a signal sent while a step is being destroyed cannot reach the
    // updater, which is itself going away.
    for (QObject* step : std::initializer_list<QObject*>{m_fetch, m_signatureCheck, m_probe}) {
        if (step)
            step->disconnect(this);
    }
    delete m_fetch;
    delete m_signatureCheck;
    delete m_probe;
}

void EngineUpdater::readVersionInUse(QObject* context, std::function<void(const QString&)> done)
{
    const EngineBundle shipped = m_model.shippedBundle();
    auto answer = [this, done, shipped] {
        if (m_engines.isChosen(m_model.engineBundle()))
            done(m_engines.current()->version);
        else
            done(m_engines.shippedVersion(shipped).value_or(QString()));
    };
    // With a recorded version `done` runs inside this call, before it returns; otherwise it runs
    // later, from the event loop.
    if (m_engines.shippedVersion(shipped))
        return answer();
    // The probe is the updater's: it outlives an asker that goes first (a dialog closed at once),
    // and its answer is still recorded. The asker hears it only while it lives.
    auto* probe = new VersionProbe(shipped.ytDlp(), this);
    connect(probe, &VersionProbe::finished, probe, [this, probe, shipped](const QString& version) {
        probe->deleteLater();
        if (!version.isEmpty())
            m_engines.recordShippedVersion(shipped, version);
    });
    // Connected second on purpose: slots run in the order of their connection, so the version is
    // recorded before `answer` looks it up. A probe that found nothing leads to an empty version.
    connect(probe, &VersionProbe::finished, context, answer);
}

void EngineUpdater::check(EngineChannel channel)
{
    // A call during a run is ignored and sends no signal, since the buffers, the download and the
    // step pointers serve one run at a time.
    if (m_busy)
        return;
    m_busy = true;
    m_channel = channel;
    emit busyChanged();
    emit stepChanged(tr("Recherche de la dernière version…"));
    readVersionInUse(this, [this](const QString& version) {
        if (!m_busy)
            return;
        m_versionInUse = version;
        // Choosing the user's copy has checked its SHA-256 against the manifest already.
        const EngineBundle inUse = m_model.engineBundle();
        // Kept for verifySignature(): when the published checksum equals this hash, the run ends
        // without downloading the engine.
        m_sha256InUse = m_engines.isChosen(inUse) ? m_engines.current()->sha256
                                                  : UserEngines::sha256Of(inUse.ytDlp());
        // The transfers are nested rather than parallel because m_fetch holds one at a time, and
        // the signature check needs both buffers complete.
        fetch(sumsFile, maxListBytes, m_sums, [this] {
            fetch(signatureFile, maxListBytes, m_signature, [this] { verifySignature(); });
        });
    });
}

// Most sessions never check: Qt Network and what it pulls in (Kerberos, libproxy) are loaded
// only now, with the module.
ReleaseNetwork* EngineUpdater::network()
{
    // Created once and then kept. A failed creation leaves the pointer null, so the next check
    // tries again.
    if (!m_network)
        m_network = NetworkModule::createNetwork();
    return m_network.get();
}

void EngineUpdater::fetch(const QString& file, qint64 maxBytes, QIODevice& sink,
                          std::function<void()> next)
{
    // The two memory buffers arrive closed and are opened here. The engine's file is already open,
    // because downloadEngine() must create it with NewOnly.
    if (!sink.isOpen() && !sink.open(QIODevice::WriteOnly))
        return concludeStorage(EIO);
    ReleaseNetwork* network = this->network();
    if (!network)
        return conclude(Outcome::noNetworkModule,
                        tr("Le module réseau d’Orvanto (%1) est introuvable ou abîmé : la "
                           "recherche d’un nouveau moteur est impossible. Réinstalle Orvanto.")
                            .arg(NetworkModule::path()));
    m_fetch =
        new ReleaseFetch(*network, ReleaseSource::fileUrl(m_channel, file), maxBytes, sink, this);
    connect(m_fetch, &ReleaseFetch::progress, this, &EngineUpdater::progress);
    connect(m_fetch, &ReleaseFetch::finished, this,
            [this, file, next](ReleaseFetch::Failure failure) {
                // Scheduled before next(), which may put the following transfer in m_fetch. The
                // deletion waits for the event loop, so next() and concludeFetch() can still read
                // this one's hash, status and error.
                m_fetch->deleteLater();
                if (failure == ReleaseFetch::Failure::none)
                    next();
                else
                    concludeFetch(file, failure, *m_fetch);
            });
}

void EngineUpdater::concludeStorage(int error)
{
    conclude(Outcome::writeFailed,
             tr("Impossible d’enregistrer le moteur : %1").arg(storageErrorText(error)));
}

void EngineUpdater::concludeFetch(const QString& file, ReleaseFetch::Failure failure,
                                  const ReleaseFetch& fetch)
{
    const int httpStatus = fetch.httpStatus();
    using Failure = ReleaseFetch::Failure;
    switch (failure) {
    case Failure::none:
        // fetch() sends a success to next() instead; this case only completes the switch.
        return;
    case Failure::unreachable:
        return conclude(Outcome::offline, tr("Le serveur des versions du moteur est injoignable. "
                                             "Vérifie ta connexion, puis réessaie."));
    case Failure::httpError:
        // A 404 means "not signed" for the signature alone. The same 404 for the checksum list, or
        // a 503 for the signature, is reported as a server error.
        if (file == signatureFile && httpStatus == 404)
            return conclude(Outcome::notSigned,
                            tr("Cette version du moteur n’est pas signée : elle a été refusée."));
        return conclude(Outcome::serverError,
                        tr("Le serveur des versions du moteur a répondu par une erreur (%1). "
                           "Réessaie plus tard.")
                            .arg(httpStatus));
    case Failure::tooLarge:
        return conclude(Outcome::tooLarge, tr("Le fichier %1 proposé est bien trop volumineux : "
                                              "il a été refusé.")
                                               .arg(file));
    case Failure::insecure:
        return conclude(Outcome::insecure,
                        tr("Le serveur a voulu passer par une connexion non chiffrée : la mise à "
                           "jour a été refusée."));
    case Failure::redirectRefused:
        return conclude(Outcome::insecure,
                        tr("Le serveur des versions du moteur a renvoyé vers une adresse qui n’est "
                           "pas sûre : la mise à jour a été refusée."));
    case Failure::redirectLoop:
        return conclude(Outcome::serverError,
                        tr("Le serveur des versions du moteur renvoie sans fin d’une adresse à "
                           "l’autre. Réessaie plus tard."));
    case Failure::certificate:
        return conclude(Outcome::insecure,
                        tr("Le certificat du serveur des versions du moteur n’est pas valable : la "
                           "connexion a été refusée. Vérifie la date et l’heure de l’ordinateur, "
                           "puis réessaie."));
    case Failure::interrupted:
        return conclude(Outcome::interrupted, tr("Le téléchargement du moteur a été interrompu. "
                                                 "Rien n’a été gardé ; réessaie plus tard."));
    case Failure::writeFailed:
        // The error number comes from the transfer, since errno may have changed by the time its
        // signal arrives.
        return concludeStorage(fetch.writeError());
    case Failure::cancelled:
        return conclude(Outcome::cancelled, tr("Mise à jour annulée."));
    }
}

void EngineUpdater::verifySignature()
{
    emit stepChanged(tr("Vérification de la signature…"));
    m_signatureCheck = new SignatureCheck(m_sums.data(), m_signature.data(), this);
    connect(m_signatureCheck, &SignatureCheck::finished, this,
            [this](SignatureCheck::Verdict verdict) {
                m_signatureCheck->deleteLater();
                if (verdict == SignatureCheck::Verdict::noVerifier)
                    return conclude(Outcome::noVerifier,
                                    tr("gpgv est introuvable : la signature ne peut pas être "
                                       "vérifiée, la mise à jour a été refusée. Installe le "
                                       "paquet gpgv."));
                if (verdict == SignatureCheck::Verdict::refused)
                    return conclude(Outcome::signatureRefused,
                                    tr("La signature de cette version n’est pas celle des auteurs "
                                       "du moteur : elle a été refusée."));
                // The list is parsed only after its signature has been accepted, so an unverified
                // list never supplies a checksum.
                const auto checksum =
                    publishedChecksum(m_sums.data().toStdString(), engineFile.toStdString());
                if (!checksum)
                    return conclude(Outcome::checksumRefused,
                                    tr("La liste signée de cette version ne mentionne pas le "
                                       "moteur : elle a été refusée."));
                m_expectedSha256 = QByteArray::fromStdString(*checksum);
                if (m_expectedSha256 == m_sha256InUse)
                    return conclude(Outcome::upToDate, tr("Le moteur est à jour."));
                downloadEngine();
            });
}

void EngineUpdater::downloadEngine()
{
    emit stepChanged(tr("Téléchargement du moteur…"));
    // The folder must exist before recover() scans it and before the download is created in it.
    if (const auto prepared = m_engines.prepare(); !prepared)
        return concludeStorage(prepared.error());
    // This has to precede the creation of the new file: recover() deletes every yt-dlp.*.part in
    // the folder and would take the fresh download with it.
    m_engines.recover();
    // In the engines folder itself, so that installing it is a rename.
    m_download = std::make_unique<QFile>(
        m_engines.folder() +
        QStringLiteral("/yt-dlp.%1.part").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    errno = 0;
    // NewOnly fails if the name already exists, so an existing file is never written over.
    if (!m_download->open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return concludeStorage(errno ? errno : EIO);
    fetch(engineFile, maxEngineBytes, *m_download, [this] {
        // Compared before probeDownload(), which makes the file executable and runs it. A mismatch
        // ends the run, and conclude() deletes the file.
        if (m_fetch->sha256() != m_expectedSha256)
            return conclude(Outcome::checksumRefused,
                            tr("Le fichier téléchargé ne correspond pas à la liste signée : il a "
                               "été refusé."));
        probeDownload();
    });
}

void EngineUpdater::probeDownload()
{
    emit stepChanged(tr("Vérification du moteur…"));
    errno = 0;
    // Data still buffered can fail to reach the disk, for instance when it is full; flushing here
    // reports that as a storage error instead of as a broken engine.
    if (!m_download->flush())
        return concludeStorage(errno ? errno : EIO);
    // Closed before the probe because Linux refuses to execute a file that is still open for
    // writing.
    m_download->close();
    // Executable by its owner alone until it has passed the probe; install() opens it to the other
    // users.
    m_download->setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_probe = new VersionProbe(m_download->fileName(), this);
    connect(m_probe, &VersionProbe::finished, this, [this](const QString& version) {
        m_probe->deleteLater();
        if (version.isEmpty() && m_probe->timedOut())
            return conclude(Outcome::broken,
                            tr("Le moteur téléchargé prend trop de temps pour donner sa version : "
                               "il a été refusé. Réessaie quand l’ordinateur sera moins occupé."));
        if (version.isEmpty())
            return conclude(Outcome::broken, tr("Le moteur téléchargé ne donne pas sa version : "
                                                "il a été refusé."));
        // Reached when the hashes differ but the version is the same: such a file is not
        // installed. Testing equality first leaves "not newer" for versions that are older or
        // cannot be compared.
        if (version == m_versionInUse)
            return conclude(Outcome::upToDate, tr("Le moteur est à jour."));
        if (!isNewer(version, m_versionInUse))
            return conclude(Outcome::notNewer,
                            tr("La version publiée (%1) n’est pas plus récente que le moteur en "
                               "service (%2) : rien n’a changé.")
                                .arg(version, m_versionInUse));
        m_newVersion = version;
        installWhenIdle();
    });
}

void EngineUpdater::installWhenIdle()
{
    // Installing renames files and may renew links that a running download could be using, so it
    // waits. The run stays busy meanwhile, which keeps cancel() effective and rollBack() refused.
    if (!m_model.isRunning())
        return install();
    emit stepChanged(tr("Le nouveau moteur sera installé à la fin du téléchargement en cours."));
    m_waitForIdle = connect(&m_model, &DownloadModel::isRunningChanged, this, [this] {
        // The signal also reports a download that starts, so the state is read again.
        if (m_model.isRunning())
            return;
        // Disconnected before installing, so that the next idle moment does not install a second
        // time.
        disconnect(m_waitForIdle);
        install();
    });
}

void EngineUpdater::install()
{
    const auto installed = m_engines.install(
        m_download->fileName(), {m_newVersion, m_expectedSha256}, m_model.shippedBundle());
    // On failure m_download is still set, so conclude() removes the partial file if it has not
    // been renamed yet.
    if (!installed)
        return concludeStorage(installed.error());
    // The file now bears the engine's name. Dropping the object first keeps conclude() from
    // treating it as a refused download.
    m_download.reset();
    conclude(Outcome::updated, tr("Moteur mis à jour : %1.").arg(m_newVersion));
}

void EngineUpdater::cancel()
{
    if (!m_busy)
        return;
    // The transfer is left to end by itself: the cancellation it reports goes through
    // concludeFetch() to the same outcome and message as below.
    if (m_fetch)
        return m_fetch->cancel();
    conclude(Outcome::cancelled, tr("Mise à jour annulée."));
}

void EngineUpdater::conclude(Outcome outcome, const QString& message)
{
    // Only the first ending of a run counts; a later one finds the flag cleared and reports
    // nothing.
    if (!m_busy)
        return;
    // Needed when a run is cancelled while waiting for idle, or the engine would still be
    // installed afterwards. Without such a wait it has no effect.
    disconnect(m_waitForIdle);
    for (QObject* step : std::initializer_list<QObject*>{m_fetch, m_signatureCheck, m_probe}) {
        if (step) {
            step->disconnect(this);
            // Deferred because conclude() is often called from a slot of that very step, and
            // deleting a sender inside its own signal is not allowed.
            step->deleteLater();
        }
    }
    if (m_download) {
        m_download->remove(); // a refused download goes
        m_download.reset();
    }
    // Closed before being emptied, as QBuffer ignores setData() while open. It also lets fetch()
    // open the buffer again in the next run.
    m_sums.close();
    m_sums.setData({});
    m_signature.close();
    m_signature.setData({});
    m_busy = false;
    // A check that reached the release server counts for the weekly one.
    if (outcome != Outcome::offline && outcome != Outcome::cancelled &&
        outcome != Outcome::noNetworkModule)
        UpdateSettings::noteCheck(QDateTime::currentDateTimeUtc());
    // Both signals come after the cleanup, so a slot may call check() or rollBack() at once.
    emit busyChanged();
    emit finished(outcome, message);
}

bool EngineUpdater::canRollBack() const
{
    // Without a recorded user copy the bundle is already in use, and there is nothing to leave.
    return !m_busy && !m_model.isRunning() && m_engines.current().has_value();
}

QString EngineUpdater::rollBack()
{
    // An empty string tells the caller that nothing was attempted.
    if (!canRollBack())
        return {};
    // Both facts are read beforehand, since rolling back removes the previous entry from the
    // manifest and moves its file.
    const auto previous = m_engines.previous();
    const bool previousIntact = m_engines.previousIsIntact();
    if (const auto rolled = m_engines.rollBack(); !rolled)
        return tr("Impossible de revenir en arrière : %1").arg(storageErrorText(rolled.error()));
    // An intact copy can be put back and still not be chosen, for example when the bundle is newer
    // by now. The last message then applies, as it does when no previous copy was recorded.
    if (previousIntact && m_engines.isChosen(m_model.engineBundle()))
        return tr("Moteur précédent rétabli : %1.").arg(previous->version);
    if (previous && !previousIntact)
        return tr("La version précédente du moteur a disparu : le moteur fourni avec Orvanto est "
                  "de nouveau utilisé.");
    return tr("Le moteur fourni avec Orvanto est de nouveau utilisé.");
}

} // namespace orvanto
