// scripts/provision-engines against a release of the engine served on 127.0.0.1, signed by a
// key the test makes: the signature and the checksum decide, an unreachable, stalled or oversized
// server is said clearly, ORVANTO_YTDLP comes first, only a self-contained engine is taken, and a
// working engine in place is kept.

#include "ModelTestSupport.h"
#include "ReleaseSigner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTest>

using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// False when the file cannot be opened, the content is not written in full, or the permissions
// cannot be set. The execute bit is added for the owner only.
bool writeExecutable(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// A zip application, as the engine's release is one, whose __main__ is `main`.
QByteArray zipApplication(const QString& main)
{
    // Both folders vanish on return, which is why the application is handed back as bytes. An
    // empty array means that a step failed.
    QTemporaryDir source;
    QTemporaryDir out;
    QFile file(source.filePath(u"__main__.py"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(main.toUtf8()) < 0)
        return {};
    // Closing writes out what is still buffered; zipapp would otherwise pack an incomplete file.
    file.close();
    const QString target = out.filePath(u"app"_s);
    QProcess zipapp;
    zipapp.start(u"python3"_s, {u"-m"_s, u"zipapp"_s, source.path(), u"-o"_s, target, u"-p"_s,
                                u"/usr/bin/env python3"_s});
    if (!zipapp.waitForFinished() || zipapp.exitCode() != 0)
        return {};
    QFile app(target);
    return app.open(QIODevice::ReadOnly) ? app.readAll() : QByteArray();
}

QByteArray printing(const char* version)
{
    return zipApplication(u"print('%1')\n"_s.arg(QLatin1String(version)));
}

} // namespace

// The servers, keys and release folder are made once and shared by all rows. Each row rewrites the
// checksum list and its signature in m_release, the folder m_server serves, then runs the script
// on a tree of its own.
class ProvisionTest : public QObject
{
    Q_OBJECT

    QByteArray m_releaseEngine;
    QTemporaryDir m_release;
    QTemporaryDir m_large;
    std::unique_ptr<MediaServer> m_server;
    std::unique_ptr<MediaServer> m_largeServer;
    QTcpServer m_silent; // takes connections and never answers
    ReleaseSigner m_signer;
    QString m_releaseKey; // stands in for yt-dlp's signing key
    QString m_otherKey;
    QTemporaryDir m_keys;

    // Turns a row's "base" into an address. The servers exist only once initTestCase has run,
    // while the rows hold plain names. Any other text is taken as an address and passes through
    // unchanged.
    QString base(const QString& name) const
    {
        if (name.isEmpty())
            return m_server->base();
        if (name == u"large"_s)
            return m_largeServer->base();
        if (name == u"silent"_s)
            return u"http://127.0.0.1:%1"_s.arg(m_silent.serverPort());
        return name;
    }

private slots:
    void initTestCase()
    {
        m_releaseEngine = printing("2026.08.19");
        QVERIFY(!m_releaseEngine.isEmpty());
        m_releaseKey = m_signer.newKey(u"Orvanto test release <release@orvanto.invalid>"_s);
        m_otherKey = m_signer.newKey(u"Someone else <else@orvanto.invalid>"_s);
        QFile key(m_keys.filePath(u"release.asc"_s));
        QVERIFY(key.open(QIODevice::WriteOnly));
        // Only the release key goes into the key file. The other key can sign, but the script is
        // never given its public half.
        key.write(m_signer.armoredKey(m_releaseKey));
        key.close();
        QVERIFY(writeExecutable(m_release.filePath(u"yt-dlp"_s), m_releaseEngine));
        m_server = std::make_unique<MediaServer>(m_release.path());
        QVERIFY(!m_server->base().isEmpty());
        // Past the cap, as a sparse file.
        QFile large(m_large.filePath(u"yt-dlp"_s));
        // 65 << 20 is 68,157,440 bytes, one MiB more than the 64 MiB named in the expected
        // message.
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(65 << 20));
        large.close();
        QFile largeSums(m_large.filePath(u"SHA2-256SUMS"_s));
        QVERIFY(largeSums.open(QIODevice::WriteOnly));
        // The sum is deliberately not that of the file, but the list is properly signed, so the
        // script gets past the signature and it is the size that stops it.
        largeSums.write(QByteArray(64, '0') + "  yt-dlp\n");
        largeSums.close();
        m_signer.sign(m_releaseKey, largeSums.fileName());
        m_largeServer = std::make_unique<MediaServer>(m_large.path());
        // The system completes connections to a listening socket by itself, so the script connects
        // and then waits for a reply that nobody writes.
        QVERIFY(m_silent.listen(QHostAddress::LocalHost));
    }
    void cleanupTestCase()
    {
        m_server.reset();
        m_largeServer.reset();
    }

    void ytDlpComesFromACheckedSource_data()
    {
        QTest::addColumn<QString>("base");        // "" = the test's server; "large"; "silent"
        QTest::addColumn<QByteArray>("checksum"); // of yt-dlp in the list; "" = the right one
        QTest::addColumn<QString>(
            "signer"); // "" = the release key; "other", "none", "stale", "unpinned"
        QTest::addColumn<QByteArray>("ownEngine"); // ORVANTO_YTDLP's program, if any
        QTest::addColumn<QByteArray>("inPlace");   // a yt-dlp already in the tree, if any
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("installed"); // "" = no yt-dlp in the tree
        QTest::addColumn<QString>("message");
        const QByteArray release = m_releaseEngine;
        // An empty array means something different in each column: the right checksum, no
        // ORVANTO_YTDLP, nothing in place beforehand, or no yt-dlp afterwards.
        const QByteArray none;
        const QByteArray own = printing("2025.12.01");
        const QString unreachable = u"http://127.0.0.1:1"_s;
        QTest::newRow("release, checksum matches")
            << u""_s << none << u""_s << none << none << 0 << release
            << u"yt-dlp 2026.08.19 (http://127.0.0.1"_s;
        // The 64 letters have the form of a SHA-256 sum and the list is signed by the release key,
        // so only the comparison with the downloaded file can refuse it.
        QTest::newRow("release, wrong checksum")
            << u""_s << QByteArray(64, 'a') << u""_s << none << none << 3 << none
            << u"does not match its published SHA-256 checksum; it was refused"_s;
        QTest::newRow("checksums signed by another key")
            << u""_s << none << u"other"_s << none << none << 3 << none
            << u"are not signed by yt-dlp's signing key"_s;
        QTest::newRow("a signature over other checksums")
            << u""_s << none << u"stale"_s << none << none << 3 << none
            << u"are not signed by yt-dlp's signing key"_s;
        // The key file names a good signer, but not the one whose fingerprint is pinned.
        QTest::newRow("a key that is not the pinned one")
            << u""_s << none << u"unpinned"_s << none << none << 3 << none
            << u"are not signed by yt-dlp's signing key"_s;
        QTest::newRow("unsigned release") << u""_s << none << u"none"_s << none << none << 3 << none
                                          << u"could not download SHA2-256SUMS.sig from"_s;
        QTest::newRow("unreachable server")
            << unreachable << none << u""_s << none << none << 3 << none
            << u"could not download SHA2-256SUMS from http://127.0.0.1:1"_s;
        QTest::newRow("ORVANTO_YTDLP first") << u""_s << none << u""_s << own << none << 0 << own
                                             << u"yt-dlp 2025.12.01 (ORVANTO_YTDLP)"_s;
        // 2024.01.01 is below the minimum of 2025.11.12 while 2025.12.01, used in the other rows,
        // is above it. A refused program is not fatal: the script goes on to the release and ends
        // with 0.
        QTest::newRow("ORVANTO_YTDLP too old, then the release")
            << u""_s << none << u""_s << printing("2024.01.01") << none << 0 << release
            << u"older than 2025.11.12"_s;
        // This script would answer with an acceptable version, so the version cannot be what rules
        // it out.
        QTest::newRow("a pip launcher is refused, then the release")
            << u""_s << none << u""_s
            << QByteArray("#!/usr/bin/python3\nimport sys\nprint('2025.12.01')\n") << none << 0
            << release << u"from ORVANTO_YTDLP is not self-contained"_s;
        QTest::newRow("a --version that hangs is given up, then the release")
            << u""_s << none << u""_s << zipApplication(u"import time\ntime.sleep(600)\n"_s) << none
            << 0 << release << u"does not answer --version within 3 s"_s;
        // With a working engine in place, a failed download still ends with 0. The next row shows
        // the other side: a file that does not run is removed and the status is 3.
        QTest::newRow("offline, the engine in place stays")
            << unreachable << none << u""_s << none << own << 0 << own
            << u"yt-dlp 2025.12.01 already in place stays"_s;
        QTest::newRow("offline, a broken engine in place goes")
            << unreachable << none << u""_s << none << QByteArray("not an engine") << 3 << none
            << u"could not download SHA2-256SUMS"_s;
        QTest::newRow("oversized release") << u"large"_s << none << u""_s << none << none << 3
                                           << none << u"is larger than 64 MiB; it was refused"_s;
        QTest::newRow("stalled server") << u"silent"_s << none << u""_s << none << own << 0 << own
                                        << u"could not download SHA2-256SUMS"_s;
    }
    void ytDlpComesFromACheckedSource()
    {
        QFETCH(QString, base);
        QFETCH(QByteArray, checksum);
        QFETCH(QString, signer);
        QFETCH(QByteArray, ownEngine);
        QFETCH(QByteArray, inPlace);
        QFETCH(int, status);
        QFETCH(QByteArray, installed);
        QFETCH(QString, message);
        if (checksum.isEmpty())
            checksum =
                QCryptographicHash::hash(m_releaseEngine, QCryptographicHash::Sha256).toHex();
        QFile sums(m_release.filePath(u"SHA2-256SUMS"_s));
        QVERIFY(sums.open(QIODevice::WriteOnly));
        // The list also names yt-dlp.exe, placed first and with another sum. A search that took
        // the first line beginning with "yt-dlp" would compare against the zeros and refuse a good
        // release.
        sums.write(QByteArray(64, '0') + "  yt-dlp.exe\n" + checksum + "  yt-dlp\n");
        sums.close();
        // The folder is shared, so the signature of the previous row would still be there, and the
        // unsigned case would not be unsigned.
        QFile::remove(sums.fileName() + u".sig"_s);
        if (signer != u"none"_s)
            m_signer.sign(signer == u"other"_s ? m_otherKey : m_releaseKey, sums.fileName());
        if (signer == u"stale"_s) {
            // The line is added after signing, so the signature is genuine but covers fewer bytes.
            // The sum for yt-dlp stays right, which leaves the signature as the only ground for
            // refusal.
            QVERIFY(sums.open(QIODevice::Append));
            sums.write(QByteArray(64, '1') + "  yt-dlp_linux\n");
            sums.close();
        }

        QTemporaryDir tree;
        QTemporaryDir own;
        const QString engines = tree.filePath(u"libexec/orvanto/engines/"_s);
        if (!inPlace.isEmpty()) {
            QVERIFY(QDir().mkpath(engines));
            QVERIFY(writeExecutable(engines + u"yt-dlp"_s, inPlace));
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"PATH"_s, u"/usr/bin:/bin"_s); // no yt-dlp of the machine's
        // The fetched variable hides the method of the same name, hence this->.
        environment.insert(u"ORVANTO_YTDLP_RELEASES"_s, this->base(base));
        environment.insert(u"ORVANTO_YTDLP_SIGNING_KEY"_s, m_keys.filePath(u"release.asc"_s));
        // For "unpinned" the key file still holds the key that signed the list; only the expected
        // fingerprint differs.
        environment.insert(u"ORVANTO_YTDLP_SIGNING_FINGERPRINT"_s,
                           signer == u"unpinned"_s ? m_otherKey : m_releaseKey);
        // The variable may be set on the machine running the tests, and would then take precedence
        // over the release in rows that give no program.
        environment.remove(u"ORVANTO_YTDLP"_s);
        // The script's own waits (30 s for a stall, 15 s for --version), short here; a Python
        // start on a loaded machine still fits in the second one.
        environment.insert(u"ORVANTO_PROVISION_STALL_SECONDS"_s, u"1"_s);
        environment.insert(u"ORVANTO_PROVISION_VERSION_SECONDS"_s, u"3"_s);
        if (!ownEngine.isEmpty()) {
            QVERIFY(writeExecutable(own.filePath(u"yt-dlp"_s), ownEngine));
            environment.insert(u"ORVANTO_YTDLP"_s, own.filePath(u"yt-dlp"_s));
        }
        QProcess script;
        script.setProcessEnvironment(environment);
        script.start(QStringLiteral(ORVANTO_SOURCE_DIR "/scripts/provision-engines"),
                     {tree.path()});
        // A stalled transfer is given up after a second; 300 s would be the whole-transfer limit.
        QVERIFY(script.waitForFinished(200'000));
        const QString output =
            QString::fromUtf8(script.readAllStandardOutput() + script.readAllStandardError());
        // Checked before the status because its failure prints the whole output, which explains a
        // wrong status too.
        QVERIFY2(output.contains(message), qPrintable(output));
        QCOMPARE(script.exitCode(), status);

        QFile engine(engines + u"yt-dlp"_s);
        // An empty "installed" asks for the file to be absent, not merely empty, and for a warning
        // that the application will be incomplete.
        if (installed.isEmpty()) {
            QVERIFY(!engine.exists());
            QVERIFY2(output.contains(u"will say that the application is incomplete"_s),
                     qPrintable(output));
        } else {
            QVERIFY(engine.open(QIODevice::ReadOnly));
            QCOMPARE(engine.readAll(), installed);
            QVERIFY(QFileInfo(engine).isExecutable());
            // The tree must hold its own copy: a link to the program of ORVANTO_YTDLP would break
            // once that program moved.
            QVERIFY(!QFileInfo(engine).isSymLink());
        }
        // Checked in every row, those with status 3 included: a refused yt-dlp does not keep the
        // other engines from being put in place.
        for (const QString& name : {u"ffmpeg"_s, u"ffprobe"_s, u"deno"_s})
            QVERIFY2(QFileInfo(engines + name).isExecutable(), qPrintable(name));
        QCOMPARE(QFileInfo(engines + u"ffmpeg"_s).symLinkTarget(), u"/usr/bin/ffmpeg"_s);
        QVERIFY(!QFileInfo(engines + u"deno"_s).isSymLink());
    }
};

QTEST_GUILESS_MAIN(ProvisionTest)
#include "ProvisionTest.moc"
