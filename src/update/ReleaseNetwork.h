#pragma once

#include <QByteArray>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

class QIODevice;

namespace orvanto {

// How getting one release file ended.
enum class FetchFailure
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

// What one transfer asks of and tells its owner. `finished` comes once and last; the transfer
// must not be deleted from within it.
struct ReleaseTransferEvents
{
    std::function<bool(const QUrl&)> allowed; // the first address and every redirect's
    std::function<void(qint64 received, qint64 total)> progress; // total -1 when unknown
    std::function<void(FetchFailure)> finished;
};

// One file of a release, written to a sink as it arrives and hashed on the way, within a size
// cap, given up when no data comes for a while. Deleting it stops it.
class ReleaseTransfer
{
public:
    virtual ~ReleaseTransfer() = default;
    virtual void cancel() = 0;
    virtual int httpStatus() const = 0;
    // The errno value of a failed write to the sink.
    virtual int writeError() const = 0;
    // Lower-case hex SHA-256 of what was received.
    virtual QByteArray sha256() const = 0;
};

// The connections of one updater.
class ReleaseNetwork
{
public:
    virtual ~ReleaseNetwork() = default;
    virtual std::unique_ptr<ReleaseTransfer>
    fetch(const QUrl& url, qint64 maxBytes, QIODevice& sink, ReleaseTransferEvents events) = 0;
};

// The network module's root object: Qt Network is loaded with the module, at the first check,
// not at start-up. Its interface holds only virtual functions, so the module needs no symbol
// of the program that loads it.
class ReleaseNetworkFactory
{
public:
    virtual ~ReleaseNetworkFactory() = default;
    virtual std::unique_ptr<ReleaseNetwork> create() = 0;

    static constexpr int stallMs = 30'000;
    static constexpr int maxRedirects = 10;
};

} // namespace orvanto

#define OrvantoReleaseNetworkFactory_iid "example.kestrine.Orvanto.ReleaseNetworkFactory/1"
Q_DECLARE_INTERFACE(orvanto::ReleaseNetworkFactory, OrvantoReleaseNetworkFactory_iid)
