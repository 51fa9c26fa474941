#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace orvanto {

// yt-dlp publishes stable releases, and nightly builds in a repository of their own.
enum class EngineChannel
{
    stable,
    nightly
};

QString channelKey(EngineChannel channel);
std::optional<EngineChannel> channelFromKey(const QString& key);

// Where the latest release's files are: the build's address, or in a test build the one in
// ORVANTO_ENGINE_RELEASES.
class ReleaseSource
{
public:
    static QUrl fileUrl(EngineChannel channel, const QString& file);
    // HTTPS only; in a test build, plain HTTP to this machine's loopback address too.
    static bool isAllowed(const QUrl& url);
};

} // namespace orvanto
