#pragma once

#include "ReleaseNetwork.h"

#include <QObject>

#include <memory>

namespace orvanto {

// One file of a release from the network module, from an address that the release's source
// allows, redirects included.
class ReleaseFetch : public QObject
{
    Q_OBJECT

public:
    using Failure = FetchFailure;

    ReleaseFetch(ReleaseNetwork& network, const QUrl& url, qint64 maxBytes, QIODevice& sink,
                 QObject* parent = nullptr);
    ~ReleaseFetch() override;

    void cancel() { m_transfer->cancel(); }
    int httpStatus() const { return m_transfer->httpStatus(); }
    int writeError() const { return m_transfer->writeError(); }
    QByteArray sha256() const { return m_transfer->sha256(); }

signals:
    void progress(qint64 received, qint64 total); // total -1 when unknown
    void finished(orvanto::FetchFailure failure);

private:
    std::unique_ptr<ReleaseTransfer> m_transfer;
};

} // namespace orvanto
