#pragma once

#include "DownloadPreferences.h"

namespace orvanto {

// The download preferences in the settings file, beside the format and the folder. A missing,
// unknown or damaged value reads as its default.
namespace PreferencesStore {

DownloadPreferences load();
void save(const DownloadPreferences& preferences);

} // namespace PreferencesStore

} // namespace orvanto
