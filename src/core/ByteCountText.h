#pragma once

#include <cstdint>
#include <string>

namespace orvanto {

// A byte count in French with decimal multiples: "1 octet", "12 ko", "1,2 Mo", "1,23 Go".
// A no-break space stands before the unit.
std::string byteCountText(std::int64_t bytes);

} // namespace orvanto
