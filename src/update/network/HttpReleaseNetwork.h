/*
 * Declares the plugin's entry point and the network it creates. The program reaches both only
 * through the abstract interfaces of ReleaseNetwork.h.
 */
#pragma once

#include "ReleaseNetwork.h"

#include <QNetworkAccessManager>
#include <QObject>

namespace orvanto {

class HttpReleaseNetwork : public ReleaseNetwork
{
public:
    std::unique_ptr<ReleaseTransfer> fetch(const QUrl& url, qint64 maxBytes, QIODevice& sink,
                                           ReleaseTransferEvents events) override;

private:
    // Parent of the transfers' replies: destroying it deletes them, so the network must outlive
    // its running transfers.
    QNetworkAccessManager m_manager;
};

// The module's root object.
class HttpReleaseNetworkFactory : public QObject, public ReleaseNetworkFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID OrvantoReleaseNetworkFactory_iid)
    Q_INTERFACES(orvanto::ReleaseNetworkFactory)

public:
    std::unique_ptr<ReleaseNetwork> create() override;
};

} // namespace orvanto
