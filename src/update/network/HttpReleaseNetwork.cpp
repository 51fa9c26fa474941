/*
 * Creates the Qt Network side of the release interfaces: the factory makes a network, and the
 * network makes transfers that all work through its one access manager.
 */
#include "HttpReleaseNetwork.h"

#include "HttpReleaseTransfer.h"

namespace orvanto {

std::unique_ptr<ReleaseTransfer> HttpReleaseNetwork::fetch(const QUrl& url, qint64 maxBytes,
                                                           QIODevice& sink,
                                                           ReleaseTransferEvents events)
{
    return std::make_unique<HttpReleaseTransfer>(m_manager, url, maxBytes, sink, std::move(events));
}

std::unique_ptr<ReleaseNetwork> HttpReleaseNetworkFactory::create()
{
    return std::make_unique<HttpReleaseNetwork>();
}

} // namespace orvanto
