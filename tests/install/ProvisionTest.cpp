// scripts/provision-engines against a release of the engine served on 127.0.0.1: the checksum
// decides, an unreachable server is said clearly, and ORVANTO_YTDLP comes first.

#include "ModelTestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray release = "#!/bin/sh\necho 2026.08.19\n";

bool writeExecutable(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.setPermissions(file.permissions() | QFile::ExeOwner);
}

} // namespace

class ProvisionTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_release;
    std::unique_ptr<MediaServer> m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(writeExecutable(m_release.filePath(u"yt-dlp"_s), release));
        m_server = std::make_unique<MediaServer>(m_release.path());
        QVERIFY(!m_server->base().isEmpty());
    }
    void cleanupTestCase() { m_server.reset(); }

    void ytDlpComesFromACheckedSource_data()
    {
        QTest::addColumn<QString>("base");         // "" = the test's server
        QTest::addColumn<QByteArray>("checksum");  // of yt-dlp in the list; "" = the right one
        QTest::addColumn<QByteArray>("ownEngine"); // ORVANTO_YTDLP's program, if any
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("installed"); // "" = no yt-dlp in the tree
        QTest::addColumn<QString>("message");
        const QByteArray own = "#!/bin/sh\necho 2025.12.01\n";
        QTest::newRow("release, checksum matches")
            << u""_s << QByteArray() << QByteArray() << 0 << release
            << u"yt-dlp 2026.08.19 (http://127.0.0.1"_s;
        QTest::newRow("release, wrong checksum")
            << u""_s << QByteArray(64, 'a') << QByteArray() << 3 << QByteArray()
            << u"does not match its published SHA-256 checksum; it was refused"_s;
        QTest::newRow("unreachable server")
            << u"http://127.0.0.1:1"_s << QByteArray() << QByteArray() << 3 << QByteArray()
            << u"could not download yt-dlp from http://127.0.0.1:1"_s;
        QTest::newRow("ORVANTO_YTDLP first")
            << u""_s << QByteArray() << own << 0 << own << u"yt-dlp 2025.12.01 (ORVANTO_YTDLP)"_s;
        QTest::newRow("ORVANTO_YTDLP too old, then the release")
            << u""_s << QByteArray() << QByteArray("#!/bin/sh\necho 2024.01.01\n") << 0 << release
            << u"older than 2025.11.12"_s;
    }
    void ytDlpComesFromACheckedSource()
    {
        QFETCH(QString, base);
        QFETCH(QByteArray, checksum);
        QFETCH(QByteArray, ownEngine);
        QFETCH(int, status);
        QFETCH(QByteArray, installed);
        QFETCH(QString, message);
        if (checksum.isEmpty())
            checksum = QCryptographicHash::hash(release, QCryptographicHash::Sha256).toHex();
        QFile sums(m_release.filePath(u"SHA2-256SUMS"_s));
        QVERIFY(sums.open(QIODevice::WriteOnly));
        sums.write(QByteArray(64, '0') + "  yt-dlp.exe\n" + checksum + "  yt-dlp\n");
        sums.close();

        QTemporaryDir tree;
        QTemporaryDir own;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"PATH"_s, u"/usr/bin:/bin"_s); // no yt-dlp of the machine's
        environment.insert(u"ORVANTO_YTDLP_RELEASES"_s, base.isEmpty() ? m_server->base() : base);
        environment.remove(u"ORVANTO_YTDLP"_s);
        if (!ownEngine.isEmpty()) {
            QVERIFY(writeExecutable(own.filePath(u"yt-dlp"_s), ownEngine));
            environment.insert(u"ORVANTO_YTDLP"_s, own.filePath(u"yt-dlp"_s));
        }
        QProcess script;
        script.setProcessEnvironment(environment);
        script.start(QStringLiteral(ORVANTO_SOURCE_DIR "/scripts/provision-engines"),
                     {tree.path()});
        QVERIFY(script.waitForFinished(300'000));
        const QString output =
            QString::fromUtf8(script.readAllStandardOutput() + script.readAllStandardError());
        QVERIFY2(output.contains(message), qPrintable(output));
        QCOMPARE(script.exitCode(), status);

        const QString engines = tree.filePath(u"libexec/orvanto/engines/"_s);
        QFile engine(engines + u"yt-dlp"_s);
        if (installed.isEmpty()) {
            QVERIFY(!engine.exists());
            QVERIFY2(output.contains(u"will say that the application is incomplete"_s),
                     qPrintable(output));
        } else {
            QVERIFY(engine.open(QIODevice::ReadOnly));
            QCOMPARE(engine.readAll(), installed);
            QVERIFY(QFileInfo(engine).isExecutable());
            QVERIFY(!QFileInfo(engine).isSymLink());
        }
        for (const QString& name : {u"ffmpeg"_s, u"ffprobe"_s, u"deno"_s})
            QVERIFY2(QFileInfo(engines + name).isExecutable(), qPrintable(name));
        QCOMPARE(QFileInfo(engines + u"ffmpeg"_s).symLinkTarget(), u"/usr/bin/ffmpeg"_s);
        QVERIFY(!QFileInfo(engines + u"deno"_s).isSymLink());
    }
};

QTEST_GUILESS_MAIN(ProvisionTest)
#include "ProvisionTest.moc"
