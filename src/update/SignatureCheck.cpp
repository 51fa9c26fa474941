/*
 * Checks a detached signature by running gpgv on files in a temporary folder. The constructor
 * turns the armoured key into a binary keyring, writes it beside the data and the signature, and
 * starts the process. The ways to end meet in conclude(), which emits the verdict from the event
 * loop, after the constructor has returned.
 */
#include "SignatureCheck.h"

#include "BuildSettings.h"
#include "EngineRelease.h"
#include "ReleaseOverrides.h"

#include <QFile>

namespace orvanto {

namespace {

QByteArray armoredKey()
{
    QFile file(ReleaseOverrides::value("ORVANTO_YTDLP_SIGNING_KEY",
                                       QStringLiteral(":/keys/yt-dlp-signing-key.asc")));
    return file.open(QIODevice::ReadOnly) ? file.read(1 << 20) : QByteArray();
}

QString pinnedFingerprint()
{
    return ReleaseOverrides::value("ORVANTO_YTDLP_SIGNING_FINGERPRINT",
                                   BuildSettings::engineSigningFingerprint());
}

// gpgv reads binary keyrings only: the base64 between the armour's headers and its checksum.
QByteArray dearmored(const QByteArray& armored)
{
    // Null until a BEGIN line is met, which makes it empty but not null; a blank line before BEGIN
    // therefore does not start the body.
    QByteArray body;
    bool inBody = false;
    for (const QByteArray& raw : armored.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!inBody) {
            inBody = line.isEmpty() && !body.isNull();
            if (line.startsWith("-----BEGIN"))
                body = "";
            continue;
        }
        // The armour's checksum line starts with "=", and the END line with dashes; neither
        // belongs to the key's base64.
        if (line.startsWith('=') || line.startsWith("-----"))
            break;
        body += line;
    }
    return QByteArray::fromBase64(body);
}

bool written(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

SignatureCheck::SignatureCheck(const QByteArray& data, const QByteArray& signature, QObject* parent)
    : QObject(parent)
{
    const QByteArray keyring = dearmored(armoredKey());
    const QString keyringPath = m_work.filePath(QStringLiteral("keyring.gpg"));
    const QString dataPath = m_work.filePath(QStringLiteral("data"));
    const QString signaturePath = m_work.filePath(QStringLiteral("data.sig"));
    // A key that cannot be read arrives here as an empty keyring and is refused without running
    // gpgv.
    if (keyring.isEmpty() || !written(keyringPath, keyring) || !written(dataPath, data) ||
        !written(signaturePath, signature)) {
        // Queued, because nobody can be connected to finished() while the constructor runs.
        QMetaObject::invokeMethod(
            this, [this] { conclude(Verdict::refused); }, Qt::QueuedConnection);
        return;
    }
    connect(&m_gpgv, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // Exit code 0 is not enough: gpgv's status lines, sent to standard output by --status-fd
        // 1, must also satisfy signedBy() for the pinned fingerprint.
        const bool good = status == QProcess::NormalExit && code == 0 &&
                          signedBy(m_gpgv.readAllStandardOutput().toStdString(),
                                   pinnedFingerprint().toStdString());
        conclude(good ? Verdict::signedByEngineKey : Verdict::refused);
    });
    connect(&m_gpgv, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            conclude(Verdict::noVerifier);
    });
    m_gpgv.setStandardErrorFile(QProcess::nullDevice());
    m_gpgv.start(QStringLiteral("gpgv"),
                 {QStringLiteral("--homedir"), m_work.path(), QStringLiteral("--status-fd"),
                  QStringLiteral("1"), QStringLiteral("--keyring"), keyringPath, signaturePath,
                  dataPath});
}

SignatureCheck::~SignatureCheck()
{
    // Destroying a running QProcess kills it and can emit its signals, which must not reach a
    // half-destroyed object.
    m_gpgv.disconnect(this);
}

void SignatureCheck::conclude(Verdict verdict)
{
    m_gpgv.disconnect(this);
    emit finished(verdict);
}

} // namespace orvanto
