#pragma once

#include "DownloadPreferences.h"

#include <QString>

namespace orvanto {

// The download preferences in the settings file, beside the format and the folder. A missing,
// unknown or damaged value reads as its default.
namespace PreferencesStore {

DownloadPreferences load();
void save(const DownloadPreferences& preferences);

// The aria2c program on the user's PATH, which an accelerated download needs; empty when there
// is none. The engine's own PATH is narrower, so it is given the full path.
QString aria2c();

} // namespace PreferencesStore

} // namespace orvanto
