/*
 * Keeps one download in the settings as seven text values and builds it again from them. The link
 * decides whether anything is remembered: load returns nothing when it is empty, and forget writes
 * a default object, whose link is empty. remember replaces the whole set in one write, title
 * included, so rememberTitle has to come after it to last.
 */
#include "InterruptedDownload.h"

#include "SettingsStore.h"

namespace orvanto {

namespace {

const QString linkKey = QStringLiteral("interrupted/link");
const QString formatKey = QStringLiteral("interrupted/format");
const QString folderKey = QStringLiteral("interrupted/folder");
const QString playlistKey = QStringLiteral("interrupted/playlist");
const QString sectionStartKey = QStringLiteral("interrupted/sectionStart");
const QString sectionEndKey = QStringLiteral("interrupted/sectionEnd");
const QString titleKey = QStringLiteral("interrupted/title");

} // namespace

std::optional<InterruptedDownload> InterruptedDownload::load()
{
    const QString link = SettingsStore::value(linkKey).toString();
    if (link.isEmpty())
        return std::nullopt;
    // Unreadable values do not discard the download: an unknown format falls back to videoBest,
    // and a playlist text other than exactly "true", an unset one included, reads as false. The
    // order of the values must follow the order of the struct's fields.
    return InterruptedDownload{
        link,
        downloadFormatFromRawValue(SettingsStore::value(formatKey).toString().toStdString())
            .value_or(DownloadFormat::videoBest),
        SettingsStore::value(folderKey).toString(),
        SettingsStore::value(playlistKey).toString() == u"true",
        SettingsStore::value(sectionStartKey).toString(),
        SettingsStore::value(sectionEndKey).toString(),
        SettingsStore::value(titleKey).toString()};
}

// An empty link is nothing remembered; the rest is emptied with it, so no stale value stays.
void InterruptedDownload::forget()
{
    InterruptedDownload{}.remember();
}

void InterruptedDownload::rememberTitle(const QString& title)
{
    SettingsStore::write({{titleKey, title}});
}

void InterruptedDownload::remember() const
{
    SettingsStore::write(
        {{linkKey, link},
         {formatKey, QString::fromUtf8(rawValue(format))},
         {folderKey, folder},
         {playlistKey, playlist ? QStringLiteral("true") : QStringLiteral("false")},
         {sectionStartKey, sectionStart},
         {sectionEndKey, sectionEnd},
         {titleKey, title}});
}

QString InterruptedDownload::sentence() const
{
    return QStringLiteral("Le téléchargement de « ") + (title.isEmpty() ? link : title) +
           QStringLiteral(" » a été interrompu.");
}

} // namespace orvanto
