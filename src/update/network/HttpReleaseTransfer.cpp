/*
 * Downloads one file into the sink, hashing and counting it chunk by chunk. The reply's signals
 * drive it: redirects are judged one by one, take() consumes data as it arrives, and end() sorts
 * the final state into a FetchFailure. Success, failure and cancelling all pass through fail(),
 * which lets only the first of them report.
 */
#include "HttpReleaseTransfer.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cerrno>

namespace orvanto {

HttpReleaseTransfer::HttpReleaseTransfer(QNetworkAccessManager& network, const QUrl& url,
                                         qint64 maxBytes, QIODevice& sink,
                                         ReleaseTransferEvents events)
    : m_sink(sink), m_events(std::move(events)), m_maxBytes(maxBytes)
{
    QNetworkRequest request(url);
    // With this policy Qt waits at each redirect until redirectAllowed() is emitted, so no
    // disallowed target is contacted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(ReleaseNetworkFactory::maxRedirects);
    request.setTransferTimeout(ReleaseNetworkFactory::stallMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Orvanto"));
    if (!m_events.allowed(url)) {
        // Reported once the caller has connected.
        QMetaObject::invokeMethod(
            this, [this] { fail(FetchFailure::insecure); }, Qt::QueuedConnection);
        return;
    }
    m_reply = network.get(request);
    connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl& target) {
        ++m_redirects;
        if (m_events.allowed(target))
            emit m_reply->redirectAllowed();
        else if (target.scheme() == u"http")
            fail(FetchFailure::insecure);
        else
            fail(FetchFailure::redirectRefused);
    });
    // Gives up early when the announced length is over the cap; take() still counts, as a server
    // may announce none.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maxBytes)
            fail(FetchFailure::tooLarge);
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpReleaseTransfer::take);
    connect(m_reply, &QNetworkReply::downloadProgress, this, m_events.progress);
    connect(m_reply, &QNetworkReply::finished, this, &HttpReleaseTransfer::end);
}

HttpReleaseTransfer::~HttpReleaseTransfer()
{
    // Null when the transfer has ended, was never started, or its reply went with the manager.
    // Deleting a running transfer does not call the finished callback.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void HttpReleaseTransfer::cancel()
{
    fail(FetchFailure::cancelled);
}

void HttpReleaseTransfer::take()
{
    if (!m_reply || m_done)
        return;
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    // Tested before writing, so the sink never gets more than maxBytes; a file of exactly that
    // size passes.
    if (m_received > m_maxBytes)
        return fail(FetchFailure::tooLarge);
    m_hash.addData(chunk);
    // Cleared so that an old value is not taken for this write's error; a failed write that sets
    // none is reported as EIO.
    errno = 0;
    if (m_sink.write(chunk) != chunk.size()) {
        m_writeError = errno ? errno : EIO;
        fail(FetchFailure::writeFailed);
    }
}

void HttpReleaseTransfer::end()
{
    if (!m_reply || m_done)
        return;
    // Bytes may still wait in the reply. Taking them can itself fail, which has then been
    // reported.
    take();
    if (m_done)
        return;
    m_httpStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = m_reply->error();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    FetchFailure failure = FetchFailure::none;
    // The order matters: a 404 also carries a Qt error, but its status makes it httpError before
    // the network errors are looked at. A 206 without error is httpError too, and a 200 that
    // announced 1000 bytes and brought 900 is interrupted.
    if (error == QNetworkReply::InsecureRedirectError)
        failure = FetchFailure::insecure;
    else if (error == QNetworkReply::ProtocolUnknownError)
        failure = FetchFailure::redirectRefused;
    else if (error == QNetworkReply::TooManyRedirectsError || redirectedToNothing())
        failure = FetchFailure::redirectLoop;
    else if (m_httpStatus >= 400 || (error == QNetworkReply::NoError && m_httpStatus != 200))
        failure = FetchFailure::httpError; // only a whole file, as 200 brings it, is taken
    else if (error == QNetworkReply::RemoteHostClosedError ||
             (error == QNetworkReply::NoError && length.isValid() &&
              length.toLongLong() != m_received))
        failure = FetchFailure::interrupted;
    else if (error == QNetworkReply::SslHandshakeFailedError)
        failure = FetchFailure::certificate;
    else if (error != QNetworkReply::NoError)
        failure = FetchFailure::unreachable;
    fail(failure);
}

// Qt 6.4 ends a loop of redirects with no error and a status of 100.
bool HttpReleaseTransfer::redirectedToNothing() const
{
    // Status 100 after one redirect is true, and so is a final 302. Status 0 without redirects is
    // false, which leaves the case to the network error.
    return m_httpStatus != 200 && m_httpStatus < 400 && (m_redirects > 0 || m_httpStatus >= 300);
}

void HttpReleaseTransfer::fail(FetchFailure failure)
{
    if (m_done)
        return;
    // Set before anything else, so that a nested call, such as cancel() from the callback, does
    // nothing.
    m_done = true;
    if (m_reply) {
        // Must precede abort(), which emits finished() at once and would run end().
        m_reply->disconnect(this);
        if (failure != FetchFailure::none)
            m_reply->abort();
        // Not deleted directly, since this often runs inside one of the reply's own signals.
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_events.finished(failure);
}

} // namespace orvanto
