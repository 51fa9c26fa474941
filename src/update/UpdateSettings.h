#pragma once

#include "ReleaseSource.h"

#include <QDateTime>

namespace orvanto {

// The user's choices about engine updates, in the settings file beside the format and folder.
// A missing or damaged value reads as its default: the stable channel, no weekly check.
namespace UpdateSettings {

EngineChannel channel();
void setChannel(EngineChannel channel);
bool weeklyCheck();
void setWeeklyCheck(bool enabled);
// When a check last reached the release server; invalid when never.
QDateTime lastCheck();
void noteCheck(const QDateTime& when);

} // namespace UpdateSettings

} // namespace orvanto
