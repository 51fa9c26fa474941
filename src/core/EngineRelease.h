#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace orvanto {

// yt-dlp's versions are release dates, a nightly's with a build number after them
// ("2026.08.19", "2026.08.19.123456"). Nothing when either is not such a version.
std::optional<std::strong_ordering> compareEngineVersions(std::string_view left,
                                                          std::string_view right);

// The lower-case SHA-256 that a release's SHA2-256SUMS gives for `file`, in sha256sum's text or
// binary form; nothing when the list has no well-formed line for it.
std::optional<std::string> publishedChecksum(std::string_view list, std::string_view file);

// True when gpgv's status output (--status-fd) reports a good signature whose key, or whose
// primary key, has this fingerprint.
bool signedBy(std::string_view gpgvStatus, std::string_view fingerprint);

} // namespace orvanto
