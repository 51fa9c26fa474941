/*
 * Maps channels to settings keys and back, builds download addresses and decides which addresses a
 * transfer may use. Both the base address and the loopback exception depend on ReleaseOverrides.
 */
#include "ReleaseSource.h"

#include "BuildSettings.h"
#include "ReleaseOverrides.h"

namespace orvanto {

QString channelKey(EngineChannel channel)
{
    return channel == EngineChannel::nightly ? QStringLiteral("nightly") : QStringLiteral("stable");
}

std::optional<EngineChannel> channelFromKey(const QString& key)
{
    if (key == u"stable")
        return EngineChannel::stable;
    if (key == u"nightly")
        return EngineChannel::nightly;
    // Unknown text gives no channel, so the caller picks the default.
    return std::nullopt;
}

QUrl ReleaseSource::fileUrl(EngineChannel channel, const QString& file)
{
    QString base =
        ReleaseOverrides::value("ORVANTO_ENGINE_RELEASES", BuildSettings::engineReleasesUrl());
    // One trailing slash goes, so that "host/" and "host" both give "host/yt-dlp/…".
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString repository = channel == EngineChannel::nightly
                                   ? QStringLiteral("yt-dlp/yt-dlp-nightly-builds")
                                   : QStringLiteral("yt-dlp/yt-dlp");
    return QUrl(base + QLatin1Char('/') + repository +
                QStringLiteral("/releases/latest/download/") + file);
}

bool ReleaseSource::isAllowed(const QUrl& url)
{
    if (url.scheme() == u"https")
        return true;
    return ReleaseOverrides::enabled() && url.scheme() == u"http" && url.host() == u"127.0.0.1";
}

} // namespace orvanto
