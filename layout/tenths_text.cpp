/*
 * Writes the whole units, then the tenths digit if it is not zero.
 */
#include "layout/tenths_text.h"

#include <cstdlib>

namespace print {

std::string tenthsText(std::int64_t tenths, char decimalMark) {
    const std::int64_t magnitude = std::llabs(tenths);
    // The sign comes from here because -3 has 0 whole units.
    std::string text(tenths < 0 ? "-" : "");
    text.append(std::to_string(magnitude / 10));
    if (magnitude % 10 != 0) {
        text.push_back(decimalMark);
        text.append(std::to_string(magnitude % 10));
    }
    return text;
}

} // namespace print
