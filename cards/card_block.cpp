/*
 * Generates the grids of consecutive card numbers with one reseeded generator, ending early at the
 * first number that overflows and keeping the grids already made.
 */
#include "card_block.h"

#include "fast_mt19937_source.h"

namespace cards {

CardBlock generateCards(std::int32_t first, std::int32_t last) {
    FastMt19937Source generator;
    CardState state(generator);
    CardBlock block;
    if (first <= last) {
        // Skipped for an empty range, whose negative length would convert to a huge size.
        block.grids.reserve(static_cast<std::size_t>(std::int64_t{last} - first + 1));
    }
    // Counted in 64 bits: the last number may be the largest of 32.
    for (std::int64_t number = first; number <= last; ++number) {
        state.setNumCartella(static_cast<std::int32_t>(number));
        try {
            state.calcola();
        } catch (const std::overflow_error& error) {
            block.overflow = error;
            break;
        }
        block.grids.push_back(state.grid());
    }
    return block;
}

} // namespace cards
