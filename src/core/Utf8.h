#pragma once

#include <string>
#include <string_view>

namespace orvanto {

// The bytes as well-formed UTF-8: each maximal ill-formed subpart becomes one U+FFFD, as the
// Unicode standard recommends (E2 82 41 gives U+FFFD then "A"). Everything else is kept,
// a byte-order mark included.
std::string repairedUtf8(std::string_view bytes);

} // namespace orvanto
