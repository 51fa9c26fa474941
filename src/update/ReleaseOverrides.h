#pragma once

#include <QString>

// Defined only by the tests' support code: the shipped program has no definition, so it never
// honours the variables below, whatever its environment says.
extern "C" bool orvanto_release_overrides_enabled() __attribute__((weak));

namespace orvanto::ReleaseOverrides {

// Whether this build lets tests redirect releases (ORVANTO_ENGINE_RELEASES, plain HTTP to the
// loopback address) and name their own signing key (ORVANTO_YTDLP_SIGNING_KEY,
// ORVANTO_YTDLP_SIGNING_FINGERPRINT).
inline bool enabled()
{
    return orvanto_release_overrides_enabled && orvanto_release_overrides_enabled();
}

// The variable's value in a test build, else `fallback`.
inline QString value(const char* variable, const QString& fallback)
{
    return enabled() ? qEnvironmentVariable(variable, fallback) : fallback;
}

} // namespace orvanto::ReleaseOverrides
