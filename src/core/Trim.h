#pragma once

#include <string_view>

namespace orvanto {

// Removes leading and trailing white space and line breaks from UTF-8 text: every Unicode
// space separator, U+2028, U+2029, tab, U+000A to U+000D and U+0085.
std::string_view trimmed(std::string_view utf8);

} // namespace orvanto
