#pragma once

#include "random_source.h"

#include <array>
#include <cstdint>
#include <limits>

namespace cards {

// One bingo-style card of the 90-number game and the procedures that generate it.
//
// The grid `cartella` has 3 rows of 9 columns, addressed from 1; row 0 and column 0 exist but
// always hold 0. A cell holds 0 (the row does not use the column), -1 (chosen, number not yet
// drawn) or its number. `calcola` generates the card of `numCartella`: it reseeds the generator
// with the card number plus 8873, picks five columns in each row and then draws the numbers of
// each column, so that a card depends only on the draws that follow the reseed.
//
// The procedures share the row and column cursors `riga` and `colonna` instead of passing row
// and column, and every one of them sets the cursors it uses by a loop of its own.
class CardState {
public:
    static constexpr std::int16_t rowCount = 3;
    static constexpr std::int16_t columnCount = 9;
    static constexpr std::int16_t numbersPerRow = 5;
    static constexpr std::int16_t chosen = -1;
    static constexpr std::int32_t seedOffset = 8873;
    // The largest card number whose seed still fits in 32 bits: 2147474774.
    static constexpr std::int32_t highestCardNumber =
        std::numeric_limits<std::int32_t>::max() - seedOffset;

    // The grid, cartella[row][column], row 0 and column 0 included.
    using Grid = std::array<std::array<std::int16_t, columnCount + 1>, rowCount + 1>;

    explicit CardState(RandomSource& generator);

    // Generates the card of numCartella() into the grid. Throws std::overflow_error, leaving
    // the grid and the generator as they were, when the card number exceeds highestCardNumber.
    void calcola();

    // Replaces every chosen cell of the given column by a number of the column's range that no
    // other cell of the column holds. Throws std::out_of_range, before changing anything, for a
    // column outside 0..9.
    void preparaNumeri(std::int16_t column);

    // Draws one number of the given column's range (1..9, 10..19, ..., 80..90); returns 0 without
    // drawing for a column outside 1..9.
    std::int16_t numeroCasuale(std::int16_t column);

    std::int32_t numCartella() const { return numCartella_; }
    void setNumCartella(std::int32_t cardNumber) { numCartella_ = cardNumber; }

    // The cell at row 0..3, column 0..9. Throws std::out_of_range outside the grid.
    std::int16_t cell(std::int16_t row, std::int16_t column) const;
    const Grid& grid() const { return cartella; }

    // The ordinal of the column that the row layout chose last, plus one: 6 after any card.
    std::int16_t conta() const { return conta_; }

private:
    void azzera();
    void decidiColonne();
    bool repeatsNumberAbove(std::int16_t row, std::int16_t column) const;

    RandomSource& generator;
    Grid cartella{};
    std::int16_t colonna = 0;
    std::int16_t riga = 0;
    std::int16_t conta_ = 0;
    std::int32_t numCartella_ = 0;
};

} // namespace cards
