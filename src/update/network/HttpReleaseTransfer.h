/*
 * Holds the state of one download, shared by the reply's signal handlers and by the getters that
 * the owner reads once it has ended.
 */
#pragma once

#include "ReleaseNetwork.h"

#include <QCryptographicHash>
#include <QObject>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

namespace orvanto {

// One release file over HTTPS only (redirects too), through Qt Network.
class HttpReleaseTransfer : public QObject, public ReleaseTransfer
{
    Q_OBJECT

public:
    HttpReleaseTransfer(QNetworkAccessManager& network, const QUrl& url, qint64 maxBytes,
                        QIODevice& sink, ReleaseTransferEvents events);
    ~HttpReleaseTransfer() override;

    void cancel() override;
    int httpStatus() const override { return m_httpStatus; }
    int writeError() const override { return m_writeError; }
    // Covers the chunks hashed so far, so it stands for the file only after FetchFailure::none.
    QByteArray sha256() const override { return m_hash.result().toHex(); }

private:
    void take();
    void end();
    void fail(FetchFailure failure);
    bool redirectedToNothing() const;

    QPointer<QNetworkReply> m_reply;
    // Not owned: it must be open for writing and outlive the transfer.
    QIODevice& m_sink;
    ReleaseTransferEvents m_events;
    qint64 m_maxBytes;
    // Includes a chunk that passed the cap, though that one is neither hashed nor written.
    qint64 m_received = 0;
    int m_httpStatus = 0;
    int m_writeError = 0;
    int m_redirects = 0;
    bool m_done = false;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

} // namespace orvanto
