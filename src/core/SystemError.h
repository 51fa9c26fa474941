#pragma once

#include <string_view>

namespace orvanto {

// A French sentence for a system error (an errno value) met while starting the engine; the
// system's own text belongs in the log, not in front of the user.
std::string_view systemErrorDescription(int error);

} // namespace orvanto
