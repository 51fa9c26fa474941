#pragma once

#include <QCryptographicHash>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

namespace orvanto {

// One file of a release, written to `sink` as it arrives and hashed on the way: over HTTPS
// only (redirects too), within a size cap, given up when no data comes for a while.
class ReleaseFetch : public QObject
{
    Q_OBJECT

public:
    enum class Failure
    {
        none,
        unreachable, // no network, no such host, refused, stalled
        httpError,
        tooLarge,
        insecure,        // plain HTTP, at the start or through a redirect
        redirectRefused, // a redirect to another kind of address (file:, …)
        redirectLoop,    // redirects without end, or a redirect as the final answer
        certificate,     // a certificate that is not valid for the server
        interrupted,     // the connection ended before the whole file came
        writeFailed,
        cancelled,
    };

    ReleaseFetch(QNetworkAccessManager& network, const QUrl& url, qint64 maxBytes, QIODevice& sink,
                 QObject* parent = nullptr);
    ~ReleaseFetch() override;

    void cancel();
    int httpStatus() const { return m_httpStatus; }
    // The errno value of a failed write to the sink.
    int writeError() const { return m_writeError; }
    // Lower-case hex SHA-256 of what was received.
    QByteArray sha256() const { return m_hash.result().toHex(); }

    static constexpr int stallMs = 30'000;
    static constexpr int maxRedirects = 10;

signals:
    void progress(qint64 received, qint64 total); // total -1 when unknown
    void finished(orvanto::ReleaseFetch::Failure failure);

private:
    void take();
    void end();
    void fail(Failure failure);
    bool redirectedToNothing() const;

    QPointer<QNetworkReply> m_reply;
    QIODevice& m_sink;
    qint64 m_maxBytes;
    qint64 m_received = 0;
    int m_httpStatus = 0;
    int m_writeError = 0;
    int m_redirects = 0;
    bool m_done = false;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

} // namespace orvanto
