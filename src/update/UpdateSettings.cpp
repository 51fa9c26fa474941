/*
 * Reads and writes the update choices as text through SettingsStore, turning each into its type on
 * the way.
 */
#include "UpdateSettings.h"

#include "SettingsStore.h"

namespace orvanto::UpdateSettings {

namespace {

const QString channelKey = QStringLiteral("engineChannel");
const QString weeklyKey = QStringLiteral("engineWeeklyCheck");
const QString lastCheckKey = QStringLiteral("engineLastCheck");

} // namespace

EngineChannel channel()
{
    return channelFromKey(SettingsStore::value(channelKey).toString())
        .value_or(EngineChannel::stable);
}

void setChannel(EngineChannel value)
{
    // Qualified, because the constant channelKey above hides the function of that name.
    SettingsStore::write({{channelKey, orvanto::channelKey(value)}});
}

bool weeklyCheck()
{
    // Anything but the exact text "true" counts as no consent.
    return SettingsStore::value(weeklyKey).toString() == u"true";
}

void setWeeklyCheck(bool enabled)
{
    SettingsStore::write({{weeklyKey, enabled ? QStringLiteral("true") : QStringLiteral("false")}});
}

QDateTime lastCheck()
{
    return QDateTime::fromString(SettingsStore::value(lastCheckKey).toString(), Qt::ISODate);
}

void noteCheck(const QDateTime& when)
{
    // Stored in UTC, so the date read back does not shift with the time zone.
    SettingsStore::write({{lastCheckKey, when.toUTC().toString(Qt::ISODate)}});
}

} // namespace orvanto::UpdateSettings
