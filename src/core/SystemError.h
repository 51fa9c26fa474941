#pragma once

#include <string>
#include <string_view>

namespace orvanto {

// A French sentence for a system error (an errno value) met while starting the engine; the
// system's own text belongs in the log, not in front of the user.
std::string_view systemErrorDescription(int error);

// The same for an error met while storing or restoring an engine in the user's engines folder:
// what the user can do about it, without pointing at a reinstall that would not help.
std::string engineStorageErrorDescription(int error);

} // namespace orvanto
