/*
 * Wraps one network transfer in a QObject: the transfer's callbacks become Qt signals, and
 * ReleaseSource::isAllowed is handed down as the judge of the first address and each redirect.
 */
#include "ReleaseFetch.h"

#include "ReleaseSource.h"

namespace orvanto {

ReleaseFetch::ReleaseFetch(ReleaseNetwork& network, const QUrl& url, qint64 maxBytes,
                           QIODevice& sink, QObject* parent)
    : QObject(parent)
{
    m_transfer = network.fetch(
        url, maxBytes, sink,
        {.allowed = &ReleaseSource::isAllowed,
         .progress = [this](qint64 received, qint64 total) { emit progress(received, total); },
         .finished = [this](FetchFailure failure) { emit finished(failure); }});
}

ReleaseFetch::~ReleaseFetch() = default;

} // namespace orvanto
