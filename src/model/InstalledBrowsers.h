#pragma once

#include "DownloadPreferences.h"

#include <QString>

#include <vector>

namespace orvanto {

// The supported browsers that have a profile folder for this user, where the engine looks for
// their cookies; in the supported order.
std::vector<Browser> installedBrowsers(const QString& home, const QString& configHome);

} // namespace orvanto
