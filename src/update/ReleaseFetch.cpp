#include "ReleaseFetch.h"

#include "ReleaseSource.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace orvanto {

ReleaseFetch::ReleaseFetch(QNetworkAccessManager& network, const QUrl& url, qint64 maxBytes,
                           QIODevice& sink, QObject* parent)
    : QObject(parent), m_sink(sink), m_maxBytes(maxBytes)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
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
        if (ReleaseSource::isAllowed(target))
            emit m_reply->redirectAllowed();
        else
            fail(Failure::insecure);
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
    if (m_sink.write(chunk) != chunk.size())
        fail(Failure::writeFailed);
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
    if (m_httpStatus >= 400)
        failure = Failure::httpError;
    else if (error == QNetworkReply::RemoteHostClosedError ||
             (error == QNetworkReply::NoError && length.isValid() &&
              length.toLongLong() != m_received))
        failure = Failure::interrupted;
    else if (error == QNetworkReply::InsecureRedirectError ||
             error == QNetworkReply::TooManyRedirectsError)
        failure = Failure::insecure;
    else if (error != QNetworkReply::NoError)
        failure = Failure::unreachable;
    fail(failure);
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
