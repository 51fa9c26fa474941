#pragma once

#include <QObject>
#include <QProcess>
#include <QTemporaryDir>

namespace orvanto {

// Whether a detached OpenPGP signature over some data was made by the engine's signing key,
// as gpgv tells in the background. The key and its pinned fingerprint are built in; a test build
// takes theirs from ORVANTO_YTDLP_SIGNING_KEY and ORVANTO_YTDLP_SIGNING_FINGERPRINT.
class SignatureCheck : public QObject
{
    Q_OBJECT

public:
    enum class Verdict
    {
        signedByEngineKey,
        refused,
        noVerifier
    };

    SignatureCheck(const QByteArray& data, const QByteArray& signature, QObject* parent = nullptr);
    // Stops gpgv and says nothing: whoever deletes it is not waiting.
    ~SignatureCheck() override;

signals:
    void finished(orvanto::SignatureCheck::Verdict verdict);

private:
    void conclude(Verdict verdict);

    QTemporaryDir m_work;
    QProcess m_gpgv;
};

} // namespace orvanto
