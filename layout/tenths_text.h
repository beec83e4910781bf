#pragma once

#include <cstdint>
#include <string>

namespace print {

// A value in tenths as text, with one decimal only where there is one: "1.5", "-0.3", "30"; or
// with the Italian decimal comma, "1,5".
std::string tenthsText(std::int64_t tenths, char decimalMark = '.');

} // namespace print
