// The engine updater against a release served on 127.0.0.1 and signed by a key the test makes:
// only a release signed by that key, matching its signed checksum and newer than the engine in
// use is installed; every refusal leaves the engine in use as it was; an update waits for the
// running download; the previous engine comes back; a damaged copy gives way to the bundle.

#include "EngineUpdater.h"

#include "BuildSettings.h"
#include "ModelTestSupport.h"
#include "ReleaseSigner.h"
#include "UserEngines.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace orvanto;
using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Makes the parent folders first and replaces the content of an existing file, so tests can
// publish or damage the same path again and again. True only when write() took every byte.
bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A file that cannot be opened reads as empty, the same as an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A yt-dlp that gives `version` and otherwise is the fake engine, run under its own name so
// that it checks the engine folder in its arguments against the folder it lies in.
QByteArray engineGiving(const QString& version)
{
    // Bash is needed for `exec -a`, which passes the script's own path on as the program's name.
    // Both placeholders are filled in one arg() call, so a "%2" inside the version would not be
    // replaced. Callers may append '#' bytes: they follow the last newline, so they only lengthen
    // the script by a comment.
    return u"#!/bin/bash\nif [ \"$1\" = --version ]; then echo %1; exit 0; fi\n"
           "exec -a \"$0\" %2 \"$@\"\n"_s.arg(version, QStringLiteral(ORVANTO_FAKE_ENGINE))
               .toUtf8();
}

// One update: a user's engines folder beside a test bundle, a model and an updater.
struct Update
{
    // Runs once all members below exist; from here the model can choose between the bundle and the
    // user's engines.
    Update() { run.model->setUserEngines(&engines); }

    // Checks for an update and returns the outcome's message.
    QString check(EngineChannel channel = EngineChannel::stable)
    {
        // The spy is connected before the check starts so that the outcome cannot slip past. On a
        // timeout the text returned matches no expected message, and `outcome` keeps its former
        // value.
        QSignalSpy finished(&updater, &EngineUpdater::finished);
        updater.check(channel);
        if (!finished.wait(60'000))
            return u"(no outcome)"_s;
        // The signal carries the outcome first and the user's message second. Most tests compare
        // the message; the table of refusals compares both.
        outcome = finished.at(0).at(0).value<EngineUpdater::Outcome>();
        return finished.at(0).at(1).toString();
    }
    // Compares folders, not versions: the model's bundle is the one the next download takes, so
    // this tells which engine would really run.
    bool usesShippedEngine() const
    {
        return run.model->engineBundle().enginesFolder() == run.bundle.bundle().enginesFolder();
    }
    // Three separate traces: a part file, an engine on record, and the engine file itself. It fits
    // only tests that start from an empty engines folder, since an earlier successful update would
    // fail it.
    bool leftNothing() const
    {
        return QDir(folder.path()).entryList({u"*.part"_s}, QDir::Files).isEmpty() &&
               !engines.current() && !QFile::exists(folder.filePath(u"yt-dlp"_s));
    }

    // The order of these members matters: `engines` needs the path of `folder`, and `updater`
    // needs both the model and `engines`. They are destroyed in reverse, so the updater goes
    // before what it refers to.
    EngineRun run;
    QTemporaryDir folder;
    UserEngines engines{folder.path()};
    EngineUpdater updater{*run.model, engines};
    EngineUpdater::Outcome outcome = EngineUpdater::Outcome::cancelled;
};

} // namespace

// The tests share one server, one release folder and two keys, made once in initTestCase(). Each
// test publishes its own release, which replaces the last one, and most of them then run a check
// on a fresh Update. The updater is steered through environment variables, which outlive a test:
// one that changes the server's address has to put it back before it can return.
class EngineUpdaterTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    QTemporaryDir m_keys;
    // The root the server serves; published() gives the paths below it.
    QTemporaryDir m_release;
    ReleaseSigner m_signer;
    // Both keys are held as fingerprints, which is what newKey() returns and sign() takes.
    QString m_releaseKey;
    QString m_otherKey;
    std::unique_ptr<MediaServer> m_server;

    // Follows the path of GitHub's "latest release" downloads, so the folder on disk answers the
    // address the updater builds from its base. The two channels differ only in the repository.
    QString published(const QString& file, EngineChannel channel = EngineChannel::stable) const
    {
        return m_release.filePath(
            channel == EngineChannel::stable
                ? u"yt-dlp/yt-dlp/releases/latest/download/"_s + file
                : u"yt-dlp/yt-dlp-nightly-builds/releases/latest/download/"_s + file);
    }

    // Publishes `engine` with a checksum list signed as `signer` says ("" the release key;
    // "other", "stale", "none"); `checksum` replaces the engine's own ("none": no line for it).
    void publish(const QByteArray& engine, const QString& signer = {},
                 const QByteArray& checksum = {}, EngineChannel channel = EngineChannel::stable)
    {
        // Both channels lie under this folder, so nothing of an earlier release survives, its
        // signature included. Without this, a release published with "none" could still find the
        // last test's .sig beside its list.
        QDir(m_release.filePath(u"yt-dlp"_s)).removeRecursively();
        QVERIFY(writeFile(published(u"yt-dlp"_s, channel), engine));
        const QByteArray hash =
            checksum.isEmpty()
                ? QCryptographicHash::hash(engine, QCryptographicHash::Sha256).toHex()
                : checksum;
        // Two other files whose names begin like the engine's. The list always holds them, so the
        // updater has to match the whole name: taking the yt-dlp.exe line would give it a checksum
        // of 64 'c'.
        const QByteArray others =
            QByteArray(64, 'c') + "  yt-dlp.exe\n" + QByteArray(64, 'd') + "  yt-dlp_linux\n";
        const QString sums = published(u"SHA2-256SUMS"_s, channel);
        QVERIFY(writeFile(sums, checksum == "none" ? others : others + hash + "  yt-dlp\n"));
        if (signer == u"none"_s)
            return;
        if (signer == u"stale"_s) {
            // A good signature, over another list.
            QVERIFY(writeFile(sums, others));
            // The signature is genuine and by the right key, but the list is rewritten just after
            // it. The .sig then covers the bytes without the engine's line, and no longer the list
            // being served.
            m_signer.sign(m_releaseKey, sums);
            QVERIFY(writeFile(sums, others + hash + "  yt-dlp\n"));
            return;
        }
        // Signing comes last because a detached signature covers the file as it is at that moment.
        // Any `signer` other than the names handled above and "other" gets the release key.
        m_signer.sign(signer == u"other"_s ? m_otherKey : m_releaseKey, sums);
    }

private slots:
    void initTestCase()
    {
        useTemporarySettings(m_settings.path());
        // The .invalid domain is reserved, so neither address can belong to anyone.
        m_releaseKey = m_signer.newKey(u"Orvanto test release <release@orvanto.invalid>"_s);
        m_otherKey = m_signer.newKey(u"Someone else <else@orvanto.invalid>"_s);
        const QString key = m_keys.filePath(u"release.asc"_s);
        QVERIFY(writeFile(key, m_signer.armoredKey(m_releaseKey)));
        // The key goes in as a file path, the fingerprint as text. They have to name the same key,
        // or even a good release would be refused.
        qputenv("ORVANTO_YTDLP_SIGNING_KEY", key.toUtf8());
        qputenv("ORVANTO_YTDLP_SIGNING_FINGERPRINT", m_releaseKey.toUtf8());
        // The server's address is known only once it runs, so the variable is set after it. A
        // failure in this function makes Qt Test skip all the tests.
        m_server = std::make_unique<MediaServer>(m_release.path());
        QVERIFY(!m_server->base().isEmpty());
        qputenv("ORVANTO_ENGINE_RELEASES", m_server->base().toUtf8());
    }
    // Stops the server while the folder it serves still exists.
    void cleanupTestCase() { m_server.reset(); }

    // The key built into Orvanto is the engine's, with the fingerprint that is pinned.
    void theBuiltInKeyIsThePinnedOne()
    {
        QFile key(u":/keys/yt-dlp-signing-key.asc"_s);
        QVERIFY(key.open(QIODevice::ReadOnly));
        // An empty home keeps the account's own keyring out of the result; --show-keys lists the
        // key it is given without importing it.
        QTemporaryDir home;
        QProcess gpg;
        gpg.start(u"gpg"_s, {u"--batch"_s, u"--homedir"_s, home.path(), u"--with-colons"_s,
                             u"--show-keys"_s});
        gpg.write(key.readAll());
        // gpg reads its input to the end, so without closing the channel it would keep waiting and
        // the test would time out.
        gpg.closeWriteChannel();
        QVERIFY(gpg.waitForFinished(30'000));
        const QByteArray listing = gpg.readAllStandardOutput();
        // In gpg's colon format the fingerprint is the tenth field, hence nine colons after "fpr".
        // The newline before and the colon after make it match a whole record, not part of
        // another.
        const QByteArray line =
            "\nfpr:::::::::" + BuildSettings::engineSigningFingerprint().toLatin1() + ":\n";
        QVERIFY(listing.contains(line));
        // The fingerprint is written out again here, so changing the key and the build setting
        // together still fails until this line is changed on purpose.
        QCOMPARE(BuildSettings::engineSigningFingerprint(),
                 u"AC0CBBE6848D6A873464AF4E57CF65933B5A7581"_s);
    }

    void aGoodReleaseIsUsedByTheNextDownload()
    {
        Update update;
        QVERIFY(update.usesShippedEngine());
        // Later than the bundle's 2026.08.19, so the release passes the version check.
        publish(engineGiving(u"2026.12.10"_s));
        QCOMPARE(update.check(), u"Moteur mis à jour : 2026.12.10."_s);
        QCOMPARE(update.engines.current()->version, u"2026.12.10"_s);
        // The whole engines folder changes, not just the path of yt-dlp: the other engines are
        // then looked up beside it too.
        QCOMPARE(update.run.model->engineBundle().enginesFolder(), update.folder.path());
        // The fake engine ends in error unless the engine folder in its arguments is its own.
        update.run.startLink(u"/success"_s);
        QVERIFY(update.run.waitUntilIdle());
        QVERIFY2(!update.run.model->hasError(), qPrintable(update.run.model->log().join(u'\n')));
        // Asked again: the signed checksum is the engine's own, nothing is downloaded.
        QCOMPARE(update.check(), u"Le moteur est à jour."_s);
    }

    void theNightlyChannelHasItsOwnRepository()
    {
        Update update;
        // publish() has removed the stable release, so a check that asked the wrong repository
        // would find nothing. The version has a fourth part, the time of the build, and it must
        // come through whole.
        publish(engineGiving(u"2026.12.11.235959"_s), {}, {}, EngineChannel::nightly);
        QCOMPARE(update.check(EngineChannel::nightly), u"Moteur mis à jour : 2026.12.11.235959."_s);
    }

    void aRefusedReleaseChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("engine");
        QTest::addColumn<QString>("signer");
        QTest::addColumn<QByteArray>("checksum");
        QTest::addColumn<QString>("base"); // "" the server; "/PREFIX" under it; "closed"
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        using O = EngineUpdater::Outcome;
        // Used by the rows that fail for a reason other than the version: if the updater missed
        // that reason, this engine would be installed and the row would fail.
        const QByteArray newer = engineGiving(u"2026.12.10"_s);
        const QString refusedSignature =
            u"La signature de cette version n’est pas celle des auteurs du moteur : elle a été "
            "refusée."_s;
        QTest::newRow("signature by another key") << newer << u"other"_s << QByteArray() << u""_s
                                                  << int(O::signatureRefused) << refusedSignature;
        QTest::newRow("signature over another list")
            << newer << u"stale"_s << QByteArray() << u""_s << int(O::signatureRefused)
            << refusedSignature;
        QTest::newRow("no signature")
            << newer << u"none"_s << QByteArray() << u""_s << int(O::notSigned)
            << u"Cette version du moteur n’est pas signée : elle a été refusée."_s;
        // The signature is good here. The refusal comes from the list itself, which names only the
        // two other files.
        QTest::newRow("list without the engine")
            << newer << u""_s << QByteArray("none") << u""_s << int(O::checksumRefused)
            << u"La liste signée de cette version ne mentionne pas le moteur : elle a été "
               "refusée."_s;
        // Sixty-four hexadecimal digits, the right length for SHA-256: the checksum is well formed
        // and signed, and simply not that of the file.
        QTest::newRow("checksum mismatch")
            << newer << u""_s << QByteArray(64, 'a') << u""_s << int(O::checksumRefused)
            << u"Le fichier téléchargé ne correspond pas à la liste signée : il a été refusé."_s;
        // Large enough for the server to cut it short; the list and its signature come whole.
        QTest::newRow("download cut short")
            << newer + QByteArray(256 * 1024, '#') << u""_s << QByteArray() << u"/cut"_s
            << int(O::interrupted)
            << u"Le téléchargement du moteur a été interrompu. Rien n’a été gardé ; réessaie plus "
               "tard."_s;
        // Signature and checksum are both good, so only the comparison of versions stands in the
        // way: 2025.01.01 comes before 2026.08.19.
        QTest::newRow("not newer")
            << engineGiving(u"2025.01.01"_s) << u""_s << QByteArray() << u""_s << int(O::notNewer)
            << u"La version publiée (2025.01.01) n’est pas plus récente que le moteur en service "
               "(2026.08.19) : rien n’a changé."_s;
        // An equal version is not a refusal: it ends as upToDate, with the same message as a
        // checksum that already matches.
        QTest::newRow("the same version")
            << engineGiving(u"2026.08.19"_s) << u""_s << QByteArray() << u""_s << int(O::upToDate)
            << u"Le moteur est à jour."_s;
        // The script prints a newer version and then exits with 1, so the printed text alone must
        // not be enough.
        QTest::newRow("--version fails")
            << QByteArray("#!/bin/sh\necho 2026.12.10\nexit 1\n") << u""_s << QByteArray() << u""_s
            << int(O::broken)
            << u"Le moteur téléchargé ne donne pas sa version : il a été refusé."_s;
        QTest::newRow("redirect loop")
            << newer << u""_s << QByteArray() << u"/loop"_s << int(O::serverError)
            << u"Le serveur des versions du moteur renvoie sans fin d’une adresse à l’autre. "
               "Réessaie plus tard."_s;
        // This row and the next share the outcome `insecure` but not the message, which is why
        // both are compared.
        QTest::newRow("redirect to a file")
            << newer << u""_s << QByteArray() << u"/to-file"_s << int(O::insecure)
            << u"Le serveur des versions du moteur a renvoyé vers une adresse qui n’est pas sûre : "
               "la mise à jour a été refusée."_s;
        QTest::newRow("redirect to plain http")
            << newer << u""_s << QByteArray() << u"/to-http"_s << int(O::insecure)
            << u"Le serveur a voulu passer par une connexion non chiffrée : la mise à jour a été "
               "refusée."_s;
        // Sent without its length: cut off at the cap as it comes, its part file removed.
        QTest::newRow("no length, past the cap")
            << newer + QByteArray(EngineUpdater::maxEngineBytes, '#') << u""_s << QByteArray()
            << u"/unsized"_s << int(O::tooLarge)
            << u"Le fichier yt-dlp proposé est bien trop volumineux : il a été refusé."_s;
        // 204 is a success code in HTTP, but it brings no file, so the updater has to treat it as
        // an error and name the code.
        QTest::newRow("a final answer other than 200")
            << newer << u""_s << QByteArray() << u"/status/204"_s << int(O::serverError)
            << u"Le serveur des versions du moteur a répondu par une erreur (204). Réessaie plus "
               "tard."_s;
        QTest::newRow("no server")
            << newer << u""_s << QByteArray() << u"closed"_s << int(O::offline)
            << u"Le serveur des versions du moteur est injoignable. Vérifie ta connexion, puis "
               "réessaie."_s;
    }
    void aRefusedReleaseChangesNothing()
    {
        QFETCH(QByteArray, engine);
        QFETCH(QString, signer);
        QFETCH(QByteArray, checksum);
        QFETCH(QString, base);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        publish(engine, signer, checksum);
        // The prefix goes between the server's address and the release path, for example
        // "/loop/yt-dlp/yt-dlp/releases/…", and selects how the server misbehaves. With an empty
        // base the address stays that of the plain server.
        if (base.startsWith(u'/'))
            qputenv("ORVANTO_ENGINE_RELEASES", (m_server->base() + base).toUtf8());
        // Port 1 on the local machine, where nothing is expected to listen: the connection fails
        // without leaving the computer.
        if (base == u"closed"_s)
            qputenv("ORVANTO_ENGINE_RELEASES", "http://127.0.0.1:1");
        // Cleared for each row, as the row before may have recorded a check and would hide whether
        // this one did.
        writeSetting(u"engineLastCheck"_s, QString());
        Update update;
        const QString said = update.check();
        // Put back before the first comparison: a failing QCOMPARE returns at once, and the later
        // tests would then go on with this row's address.
        qputenv("ORVANTO_ENGINE_RELEASES", m_server->base().toUtf8());
        QCOMPARE(said, message);
        QCOMPARE(int(update.outcome), outcome);
        QVERIFY(update.leftNothing());
        QVERIFY(update.usesShippedEngine());
        // A check that reached the server counts as the weekly one, refused or not.
        QCOMPARE(readSetting(u"engineLastCheck"_s).toString().isEmpty(),
                 outcome == int(EngineUpdater::Outcome::offline));
    }

    // A cancelled check is not the weekly one: the next comes as if it had not been made.
    void aCancelledCheckIsNotTheWeeklyOne()
    {
        // 4 << 20 is 4,194,304 bytes of trailing comment, enough for the slow server to be still
        // sending when the check is cancelled.
        publish(engineGiving(u"2026.12.10"_s) + QByteArray(4 << 20, '#'));
        qputenv("ORVANTO_ENGINE_RELEASES", (m_server->base() + u"/slow"_s).toUtf8());
        // A guard, because the checks below may return early and the address must be restored on
        // every way out.
        const auto restore =
            qScopeGuard([&] { qputenv("ORVANTO_ENGINE_RELEASES", m_server->base().toUtf8()); });
        writeSetting(u"engineLastCheck"_s, QString());
        Update update;
        QSignalSpy finished(&update.updater, &EngineUpdater::finished);
        QSignalSpy progress(&update.updater, &EngineUpdater::progress);
        update.updater.check(EngineChannel::stable);
        // The first progress signal shows that the check is under way; cancelling sooner might
        // test nothing but the start.
        QVERIFY(progress.wait(60'000));
        update.updater.cancel();
        // Polls the spy rather than waiting for a new signal, so it works whether cancel() reports
        // the end at once or later.
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60'000);
        QCOMPARE(finished.at(0).at(0).value<EngineUpdater::Outcome>(),
                 EngineUpdater::Outcome::cancelled);
        QVERIFY(update.leftNothing());
        QCOMPARE(readSetting(u"engineLastCheck"_s).toString(), QString());
    }

    void anUpdateWaitsForTheRunningDownload()
    {
        Update update;
        publish(engineGiving(u"2026.12.10"_s));
        // The download has to be running before the check begins, or the update would have nothing
        // to wait for.
        QVERIFY(update.run.startWaiting(u"/wait"_s) > 0);
        QSignalSpy finished(&update.updater, &EngineUpdater::finished);
        QSignalSpy steps(&update.updater, &EngineUpdater::stepChanged);
        update.updater.check(EngineChannel::stable);
        // Looks at the latest step, since the check goes through others first. Once this one
        // shows, the updater is holding the new engine back.
        QVERIFY(waitUntil(
            [&] {
                return !steps.isEmpty() &&
                       steps.last().at(0).toString() ==
                           u"Le nouveau moteur sera installé à la fin du téléchargement en cours."_s;
            },
            60'000));
        // While it waits, no outcome is announced, no engine is on record and there is nothing to
        // roll back: the running download keeps the engine it started with.
        QVERIFY(finished.isEmpty());
        QVERIFY(!update.engines.current());
        QVERIFY(!update.updater.canRollBack());
        // Cancelling ends the download just as finishing does, and the held update then goes ahead
        // by itself, with no second check.
        update.run.model->cancel();
        QVERIFY(finished.wait(30'000));
        QCOMPARE(finished.at(0).at(1).toString(), u"Moteur mis à jour : 2026.12.10."_s);
        QVERIFY(!update.usesShippedEngine());
    }

    void thePreviousEngineComesBack()
    {
        Update update;
        publish(engineGiving(u"2026.12.10"_s));
        QCOMPARE(update.check(), u"Moteur mis à jour : 2026.12.10."_s);
        // Keeps the bytes, so that the step back is shown to restore this very file and not merely
        // a file with its version.
        const QByteArray first = readFile(update.folder.filePath(u"yt-dlp"_s));
        publish(engineGiving(u"2026.12.12"_s));
        QCOMPARE(update.check(), u"Moteur mis à jour : 2026.12.12."_s);
        // The folder now holds 2026.12.12 in use and 2026.12.10 as the previous engine.
        QVERIFY(update.updater.canRollBack());
        QCOMPARE(update.updater.rollBack(), u"Moteur précédent rétabli : 2026.12.10."_s);
        QCOMPARE(readFile(update.folder.filePath(u"yt-dlp"_s)), first);
        QVERIFY(!update.usesShippedEngine());
        // One step back only; the next one leaves the bundle's engine.
        QCOMPARE(update.updater.rollBack(),
                 u"Le moteur fourni avec Orvanto est de nouveau utilisé."_s);
        QVERIFY(update.usesShippedEngine());
        QVERIFY(!update.updater.canRollBack());
    }

    // A server whose certificate no authority signed is refused for that reason, not as a
    // network failure.
    void aSelfSignedServerIsRefused()
    {
        QTemporaryDir keys;
        const QString pem = keys.filePath(u"server.pem"_s);
        // Makes a self-signed certificate for this address, valid two days. -nodes leaves the
        // private key without a passphrase, so nothing has to ask for one.
        QVERIFY(QProcess::execute(u"openssl"_s,
                                  {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s,
                                   u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=127.0.0.1"_s, u"-keyout"_s,
                                   pem, u"-out"_s, pem + u".crt"_s}) == 0);
        QFile key(pem);
        QVERIFY(key.open(QIODevice::Append));
        // Key and certificate end up in one file, the only one handed to the server. It is closed
        // before the server starts, so that the appended part is on disk.
        key.write(readFile(pem + u".crt"_s));
        key.close();
        publish(engineGiving(u"2026.12.10"_s));
        // A second server over the same release folder: the release is good and only the
        // connection differs. It stops when the test returns.
        MediaServer tls(m_release.path(), pem);
        QVERIFY(tls.base().startsWith(u"https://"_s));
        qputenv("ORVANTO_ENGINE_RELEASES", tls.base().toUtf8());
        Update update;
        const QString said = update.check();
        // Restored before the comparisons, which may return early.
        qputenv("ORVANTO_ENGINE_RELEASES", m_server->base().toUtf8());
        QCOMPARE(said, u"Le certificat du serveur des versions du moteur n’est pas valable : la "
                       "connexion a été refusée. Vérifie la date et l’heure de l’ordinateur, "
                       "puis réessaie."_s);
        QVERIFY(update.leftNothing());
    }

    // Removed by hand, or by a cleaner: the step back goes to the bundle's engine and says so.
    void aVanishedPreviousEngineGivesWayToTheBundle()
    {
        Update update;
        publish(engineGiving(u"2026.12.10"_s));
        QCOMPARE(update.check(), u"Moteur mis à jour : 2026.12.10."_s);
        publish(engineGiving(u"2026.12.12"_s));
        QCOMPARE(update.check(), u"Moteur mis à jour : 2026.12.12."_s);
        QVERIFY(QFile::remove(update.folder.filePath(u"yt-dlp.previous"_s)));
        // The record still names a previous engine, so the step back is still offered; that its
        // file is gone comes out only in rollBack().
        QVERIFY(update.updater.canRollBack());
        QCOMPARE(update.updater.rollBack(), u"La version précédente du moteur a disparu : le "
                                            "moteur fourni avec Orvanto est de nouveau utilisé."_s);
        QVERIFY(update.usesShippedEngine());
        // Both records are dropped, although the file of 2026.12.12 was never touched: the user
        // asked to leave that version, so it does not stay in use.
        QVERIFY(!update.engines.current() && !update.engines.previous());
        QVERIFY(!update.updater.canRollBack());
    }

    // An update killed at any step: what it left goes at the next start, and the manifest
    // describes the folder again, whichever rename was the last done.
    void aKilledUpdateLeavesAReadableFolder_data()
    {
        QTest::addColumn<int>("renamesDone");
        QTest::addColumn<QString>("inUse"); // the version downloads use after recovery
        QTest::addColumn<QString>("previous");
        // Before any rename the old engine is still in place, so recovery only clears up. After
        // one rename there is no yt-dlp at all, and the one set aside has to come back, leaving no
        // previous engine. After two, the new engine is in place and the install counts as done.
        QTest::newRow("killed before the renames") << 0 << u"2026.12.10"_s << u""_s;
        QTest::newRow("killed between the renames") << 1 << u"2026.12.10"_s << u""_s;
        QTest::newRow("killed after the renames") << 2 << u"2026.12.12"_s << u"2026.12.10"_s;
    }
    void aKilledUpdateLeavesAReadableFolder()
    {
        QFETCH(int, renamesDone);
        QFETCH(QString, inUse);
        QFETCH(QString, previous);
        Update update;
        publish(engineGiving(u"2026.12.10"_s));
        QCOMPARE(update.check(), u"Moteur mis à jour : 2026.12.10."_s);
        // The state an install of 2026.12.12 leaves when killed after `renamesDone` renames.
        const QByteArray incoming = engineGiving(u"2026.12.12"_s);
        const QString folder = update.folder.path() + u'/';
        QVERIFY(writeFile(folder + u"yt-dlp.0b5e.part"_s, incoming));
        // A half-written manifest under a temporary name, as a kill during saving would leave it;
        // recovery has to remove it and not read it.
        QVERIFY(writeFile(folder + u"manifest.json.Xa81Qz"_s, "{"));
        // The manifest the updater wrote is extended, not replaced, so the entry for 2026.12.10 is
        // the real one.
        QJsonObject manifest =
            QJsonDocument::fromJson(readFile(folder + u"manifest.json"_s)).object();
        // Announces the install under way, with the checksum of the part file written above.
        manifest.insert(
            u"installing"_s,
            QJsonObject{
                {u"version"_s, u"2026.12.12"_s},
                {u"sha256"_s,
                 QString::fromLatin1(
                     QCryptographicHash::hash(incoming, QCryptographicHash::Sha256).toHex())}});
        QVERIFY(writeFile(folder + u"manifest.json"_s, QJsonDocument(manifest).toJson()));
        // The steps add up: 2 does this rename and the next. The order is needed because
        // QFile::rename does not overwrite: yt-dlp has to be moved aside before the part file can
        // take its name.
        if (renamesDone >= 1)
            QVERIFY(QFile::rename(folder + u"yt-dlp"_s, folder + u"yt-dlp.previous"_s));
        if (renamesDone >= 2) {
            QVERIFY(QFile::rename(folder + u"yt-dlp.0b5e.part"_s, folder + u"yt-dlp"_s));
            // writeFile() makes a plain file, and an engine has to be executable to be run.
            QFile::setPermissions(folder + u"yt-dlp"_s, QFile::ReadOwner | QFile::ExeOwner);
        }

        // Called by hand in place of a restart, on the object that made the first install; what it
        // reports below has to agree with the changed folder.
        update.engines.recover();
        QCOMPARE(QDir(folder).entryList({u"*.part"_s, u"manifest.json.*"_s}, QDir::Files),
                 QStringList());
        QCOMPARE(update.engines.current()->version, inUse);
        // An empty string stands for no previous engine, as in the first two rows.
        QCOMPARE(update.engines.previous() ? update.engines.previous()->version : QString(),
                 previous);
        QVERIFY(!update.usesShippedEngine());
    }

    // Nothing can be stored in the engines folder: the user is told why, in words that say what
    // to do, from the system's own error.
    void anEngineThatCannotBeStoredIsSaidSo_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("message");
        QTest::newRow("a file in its place")
            << u"file"_s
            << u"Impossible d’enregistrer le moteur : un fichier occupe la place du dossier des "
               "moteurs. Déplace-le, puis réessaie."_s;
        QTest::newRow("a full disk")
            << u"full"_s
            << u"Impossible d’enregistrer le moteur : le disque est plein. "
               "Libère de la place, puis réessaie."_s;
    }
    void anEngineThatCannotBeStoredIsSaidSo()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, message);
        // Update makes its own engines folder, so the model, the folder and the updater are put
        // together here around a path that can be obstructed.
        EngineRun run;
        QTemporaryDir home;
        const QString engines = home.filePath(u"engines"_s);
        if (obstacle == u"file"_s)
            QVERIFY(writeFile(engines, "not a folder"));
        if (obstacle == u"full"_s) {
            // mount needs the folder to exist. The file system is limited to 1 MB, and mounting
            // usually takes privileges, so the row is skipped where it is refused.
            QVERIFY(QDir().mkpath(engines));
            QProcess mount;
            mount.start(u"mount"_s,
                        {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=1m"_s, u"tmpfs"_s, engines});
            if (!mount.waitForFinished() || mount.exitCode() != 0)
                QSKIP(qPrintable(u"mounting a small tmpfs is not allowed here: "_s +
                                 QString::fromLocal8Bit(mount.readAllStandardError())));
        }
        // Set up only after a mount that worked, since a skip returns above. It is declared after
        // `home`, so it runs before that folder is deleted; -l detaches the mount even if
        // something in it is still in use.
        const auto unmount = qScopeGuard([&] {
            if (obstacle == u"full"_s)
                QProcess::execute(u"umount"_s, {u"-l"_s, engines});
        });
        UserEngines user(engines);
        run.model->setUserEngines(&user);
        EngineUpdater updater(*run.model, user);
        // 2 << 20 is 2,097,152 bytes, twice what the small disk holds, so the write has to run out
        // of space partway.
        publish(engineGiving(u"2026.12.10"_s) + "#" + QByteArray(2 << 20, '#'));
        QSignalSpy finished(&updater, &EngineUpdater::finished);
        updater.check(EngineChannel::stable);
        QVERIFY(finished.wait(60'000));
        QCOMPARE(finished.at(0).at(1).toString(), message);
        // Read while the small disk is still mounted, so a part file left there by the failed
        // write would show.
        QCOMPARE(QDir(engines).entryList({u"*.part"_s}, QDir::Files), QStringList());
    }

    void aDamagedCopyGivesWayToTheBundle_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("changed") << u"changed"_s;
        QTest::newRow("removed") << u"removed"_s;
        QTest::newRow("a link gone") << u"link"_s;
        QTest::newRow("the bundle's engine upgraded past it") << u"bundle"_s;
    }
    void aDamagedCopyGivesWayToTheBundle()
    {
        QFETCH(QString, damage);
        Update update;
        publish(engineGiving(u"2026.12.10"_s));
        QCOMPARE(update.check(), u"Moteur mis à jour : 2026.12.10."_s);
        const QString engine = update.folder.filePath(u"yt-dlp"_s);
        // The replacement would run and gives a later version, 2026.12.31, than the one installed.
        // It still has to be dropped, because it is not the file that was installed.
        if (damage == u"changed"_s)
            QVERIFY(writeFile(engine, engineGiving(u"2026.12.31"_s)));
        if (damage == u"removed"_s)
            QVERIFY(QFile::remove(engine));
        if (damage == u"link"_s) {
            // Links are put back when their targets are there; a bundle without ffmpeg is not.
            QVERIFY(QFile::remove(update.run.bundle.bundle().engine(u"ffmpeg"_s)));
        }
        if (damage == u"bundle"_s) {
            // The bundle now gives 2027.01.05, later than the installed 2026.12.10. Its engine is
            // removed first so that a new file is made, which then needs the right to execute.
            QVERIFY(QFile::remove(update.run.bundle.bundle().ytDlp()));
            QVERIFY(writeFile(update.run.bundle.bundle().ytDlp(), engineGiving(u"2027.01.05"_s)));
            QFile::setPermissions(update.run.bundle.bundle().ytDlp(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QString inUse;
            // The version comes through a callback, so the test waits for it. It must be the
            // bundle's, as the user's copy is intact here and only older.
            update.updater.readVersionInUse(&update.updater,
                                            [&](const QString& version) { inUse = version; });
            QVERIFY(waitUntil([&] { return !inUse.isEmpty(); }, 30'000));
            QCOMPARE(inUse, u"2027.01.05"_s);
        }
        QVERIFY(update.usesShippedEngine());
    }

    void theRealEngineAsTheNewRelease()
    {
        // Runs only where the environment names a real yt-dlp; elsewhere the test is skipped, not
        // failed.
        const RealEngines real = RealEngines::fromEnvironment();
        if (real.ytDlp.isEmpty())
            QSKIP("ORVANTO_TEST_YTDLP names no engine");
        Update update;
        const QString shipped = update.run.bundle.bundle().ytDlp();
        QVERIFY(QFile::remove(shipped));
        // The shipped engine is made to give 2025.06.01. Against the usual 2026.08.19 the real
        // engine would not be newer, and nothing would be installed.
        QVERIFY(writeFile(shipped, "#!/bin/sh\necho 2025.06.01\n"));
        QFile::setPermissions(shipped, QFile::ReadOwner | QFile::ExeOwner);
        publish(readFile(real.ytDlp));
        // The version is fixed, so the engine named in the environment has to be exactly
        // 2026.08.19.
        QCOMPARE(update.check(), u"Moteur mis à jour : 2026.08.19."_s);
        QVERIFY(!update.usesShippedEngine());
    }
};

// Provides an event loop without a display, which the network, process and signal waits above
// depend on.
QTEST_GUILESS_MAIN(EngineUpdaterTest)
#include "EngineUpdaterTest.moc"
