/*
 * Looks at launch and then hourly whether a check is due, and hands the saved channel to the
 * updater.
 */
#include "WeeklyEngineCheck.h"

#include "EngineUpdater.h"
#include "UpdateSettings.h"

namespace orvanto {

WeeklyEngineCheck::WeeklyEngineCheck(EngineUpdater& updater, QObject* parent)
    : QObject(parent), m_updater(updater)
{
    m_timer.setInterval(std::chrono::hours(1));
    connect(&m_timer, &QTimer::timeout, this, &WeeklyEngineCheck::checkIfDue);
}

void WeeklyEngineCheck::start()
{
    m_timer.start();
    checkIfDue();
}

void WeeklyEngineCheck::checkIfDue()
{
    if (!UpdateSettings::weeklyCheck() || m_updater.isBusy())
        return;
    const QDateTime last = UpdateSettings::lastCheck();
    // daysTo() counts dates, not 24-hour spans: from the 1st at 23:00 UTC, the 8th at 00:30
    // already gives 7.
    if (last.isValid() && last.daysTo(QDateTime::currentDateTimeUtc()) < 7)
        return;
    m_updater.check(UpdateSettings::channel());
}

} // namespace orvanto
