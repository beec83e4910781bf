#pragma once

#include <cstdint>
#include <ostream>

namespace game {

// Writes the cards from `first` to `last` as CSV: a header line, then one card a line, its
// number and its 27 cells row by row, 0 for an empty cell. Each line is written as soon as it
// is made, so any range takes the same little memory. Throws std::runtime_error when the
// stream fails, std::invalid_argument for a range that is not one.
void writeCardList(std::ostream& out, std::int32_t first, std::int32_t last);

} // namespace game
