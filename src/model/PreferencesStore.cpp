/*
 * Stores the download preferences as text through SettingsStore, with keys shared by load and
 * save. load starts from a default object and replaces a value only as far as the stored text is
 * recognised, so it has no failure to report.
 */
#include "PreferencesStore.h"

#include "SettingsStore.h"

#include <QStandardPaths>

namespace orvanto::PreferencesStore {

namespace {

const QString browserSessionKey = QStringLiteral("browserSession");
const QString embedTagsKey = QStringLiteral("embedTags");
const QString subtitlesKey = QStringLiteral("subtitles");
const QString acceleratedDownloadKey = QStringLiteral("acceleratedDownload");

// load compares with exactly "true", so a change of this text must be made there too, or saved
// choices would read as false.
QString trueOrFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

DownloadPreferences load()
{
    DownloadPreferences preferences;
    const std::string session = SettingsStore::value(browserSessionKey).toString().toStdString();
    // A stored name that isBrowserSession rejects leaves the default session in place.
    if (isBrowserSession(session))
        preferences.browserSession = session;
    preferences.embedTags = SettingsStore::value(embedTagsKey).toString() == u"true";
    preferences.subtitles =
        subtitlesFromRawValue(SettingsStore::value(subtitlesKey).toString().toStdString())
            .value_or(Subtitles::none);
    preferences.acceleratedDownload =
        SettingsStore::value(acceleratedDownloadKey).toString() == u"true";
    return preferences;
}

void save(const DownloadPreferences& preferences)
{
    SettingsStore::write({{browserSessionKey, QString::fromStdString(preferences.browserSession)},
                          {embedTagsKey, trueOrFalse(preferences.embedTags)},
                          {subtitlesKey, QString::fromUtf8(rawValue(preferences.subtitles))},
                          {acceleratedDownloadKey, trueOrFalse(preferences.acceleratedDownload)}});
}

QString aria2c()
{
    // The PATH is searched at each call, so a program installed meanwhile is found by the next
    // one.
    return QStandardPaths::findExecutable(QStringLiteral("aria2c"));
}

} // namespace orvanto::PreferencesStore
