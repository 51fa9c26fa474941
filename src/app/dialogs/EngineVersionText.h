#pragma once

#include "EngineAge.h"

#include <QString>

#include <chrono>

namespace orvanto {

// yt-dlp's version is its release date; its age says whether sites may have moved on since.
inline QString engineVersionText(const QString& version)
{
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return QString::fromStdString(versionWithAge(version.toStdString(), today));
}

} // namespace orvanto
