#include "PreferencesStore.h"

#include "SettingsStore.h"

namespace orvanto::PreferencesStore {

namespace {

const QString browserSessionKey = QStringLiteral("browserSession");
const QString embedTagsKey = QStringLiteral("embedTags");
const QString subtitlesKey = QStringLiteral("subtitles");

} // namespace

DownloadPreferences load()
{
    DownloadPreferences preferences;
    const std::string session = SettingsStore::value(browserSessionKey).toString().toStdString();
    if (isBrowserSession(session))
        preferences.browserSession = session;
    preferences.embedTags = SettingsStore::value(embedTagsKey).toString() == u"true";
    preferences.subtitles =
        subtitlesFromRawValue(SettingsStore::value(subtitlesKey).toString().toStdString())
            .value_or(Subtitles::none);
    return preferences;
}

void save(const DownloadPreferences& preferences)
{
    SettingsStore::write(
        {{browserSessionKey, QString::fromStdString(preferences.browserSession)},
         {embedTagsKey, preferences.embedTags ? QStringLiteral("true") : QStringLiteral("false")},
         {subtitlesKey, QString::fromUtf8(rawValue(preferences.subtitles))}});
}

} // namespace orvanto::PreferencesStore
