#pragma once

#include "EngineBundle.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <expected>
#include <optional>

namespace orvanto {

// The engines folder a user's updates go to: a verified yt-dlp, the one it replaced, and links
// to the bundle's ffmpeg, ffprobe and deno, so that one folder holds every engine. A manifest
// records each copy's version and SHA-256, and the bundle's own version.
class UserEngines
{
public:
    struct Copy
    {
        QString version;
        QByteArray sha256; // lower-case hex
        friend bool operator==(const Copy&, const Copy&) = default;
    };

    explicit UserEngines(QString folder);
    // engines/ in the user's application data folder.
    static QString defaultFolder();

    const QString& folder() const { return m_folder; }
    std::optional<Copy> current() const;
    std::optional<Copy> previous() const;

    // The bundle's yt-dlp version as last recorded, as long as that file has not changed since.
    std::optional<QString> shippedVersion(const EngineBundle& shipped) const;
    void recordShippedVersion(const EngineBundle& shipped, const QString& version);

    // What a download uses: this folder when it holds an intact engine newer than the bundle's,
    // else the bundle. The launcher always stays in the bundle.
    EngineBundle choose(const EngineBundle& shipped);
    bool isChosen(const EngineBundle& bundle) const { return bundle.enginesFolder() == m_folder; }

    // Creates the folder, for a download into it; an errno value on failure.
    std::expected<void, int> prepare() const;
    // Removes what a killed update left (partial downloads, manifests half written) and makes
    // the manifest describe an install that was cut off. At start and before each update.
    void recover();
    // Renames `file`, a verified engine in this folder, into place; the copy in place becomes
    // the previous one.
    std::expected<void, int> install(const QString& file, const Copy& copy,
                                     const EngineBundle& shipped);
    // Whether the previous copy is recorded and still the file it was.
    bool previousIsIntact() const;
    // Puts the previous copy back, or, without an intact one, leaves the bundle's engine in use.
    std::expected<void, int> rollBack();

    static QByteArray sha256Of(const QString& file);

private:
    QString path(const QString& name) const { return m_folder + QLatin1Char('/') + name; }
    QJsonObject manifest() const;
    std::expected<void, int> writeManifest(const QJsonObject& manifest) const;
    void linkEngines(const EngineBundle& shipped) const;

    QString m_folder;
};

} // namespace orvanto
