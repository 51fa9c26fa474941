#include "ReleaseFetch.h"

#include "ReleaseSource.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cerrno>

namespace orvanto {

ReleaseFetch::ReleaseFetch(QNetworkAccessManager& network, const QUrl& url, qint64 maxBytes,
                           QIODevice& sink, QObject* parent)
    : QObject(parent), m_sink(sink), m_maxBytes(maxBytes)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    request.setTransferTimeout(stallMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Orvanto"));
    if (!ReleaseSource::isAllowed(url)) {
        // Reported once the caller has connected.
        QMetaObject::invokeMethod(
            this, [this] { fail(Failure::insecure); }, Qt::QueuedConnection);
        return;
    }
    m_reply = network.get(request);
    connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl& target) {
        ++m_redirects;
        if (ReleaseSource::isAllowed(target))
            emit m_reply->redirectAllowed();
        else if (target.scheme() == u"http")
            fail(Failure::insecure);
        else
            fail(Failure::redirectRefused);
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maxBytes)
            fail(Failure::tooLarge);
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &ReleaseFetch::take);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &ReleaseFetch::progress);
    connect(m_reply, &QNetworkReply::finished, this, &ReleaseFetch::end);
}

ReleaseFetch::~ReleaseFetch()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void ReleaseFetch::cancel()
{
    fail(Failure::cancelled);
}

void ReleaseFetch::take()
{
    if (!m_reply || m_done)
        return;
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    if (m_received > m_maxBytes)
        return fail(Failure::tooLarge);
    m_hash.addData(chunk);
    errno = 0;
    if (m_sink.write(chunk) != chunk.size()) {
        m_writeError = errno ? errno : EIO;
        fail(Failure::writeFailed);
    }
}

void ReleaseFetch::end()
{
    if (!m_reply || m_done)
        return;
    take();
    if (m_done)
        return;
    m_httpStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = m_reply->error();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    Failure failure = Failure::none;
    if (error == QNetworkReply::InsecureRedirectError)
        failure = Failure::insecure;
    else if (error == QNetworkReply::ProtocolUnknownError)
        failure = Failure::redirectRefused;
    else if (error == QNetworkReply::TooManyRedirectsError || redirectedToNothing())
        failure = Failure::redirectLoop;
    else if (m_httpStatus >= 400 || (error == QNetworkReply::NoError && m_httpStatus != 200))
        failure = Failure::httpError; // only a whole file, as 200 brings it, is taken
    else if (error == QNetworkReply::RemoteHostClosedError ||
             (error == QNetworkReply::NoError && length.isValid() &&
              length.toLongLong() != m_received))
        failure = Failure::interrupted;
    else if (error == QNetworkReply::SslHandshakeFailedError)
        failure = Failure::certificate;
    else if (error != QNetworkReply::NoError)
        failure = Failure::unreachable;
    fail(failure);
}

// Qt 6.4 ends a loop of redirects with no error and a status of 100.
bool ReleaseFetch::redirectedToNothing() const
{
    return m_httpStatus != 200 && m_httpStatus < 400 && (m_redirects > 0 || m_httpStatus >= 300);
}

void ReleaseFetch::fail(Failure failure)
{
    if (m_done)
        return;
    m_done = true;
    if (m_reply) {
        m_reply->disconnect(this);
        if (failure != Failure::none)
            m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    emit finished(failure);
}

} // namespace orvanto
