/*
 * Builds a card that is determined entirely by its number. calcola reseeds the generator and
 * clears the grid, decidiColonne marks the cells each row uses, and preparaNumeri replaces the
 * marks with numbers, column by column. All draws come from one sequence, so changing their order,
 * or the redraws after a clash, changes the card that a number stands for.
 */
#include "card_state.h"

#include "checked.h"

#include <stdexcept>
#include <string>

namespace cards {

namespace {

bool isGridColumn(std::int16_t column) {
    return column >= 0 && column <= CardState::columnCount;
}

std::out_of_range columnOutOfRange(std::int16_t column) {
    return std::out_of_range("Indice fuori intervallo: la colonna " + std::to_string(column) +
                             " non esiste nella cartella (colonne da 0 a 9)");
}

} // namespace

CardState::CardState(RandomSource& generator)
    : generator(generator) {}

void CardState::calcola() {
    azzera();
    for (riga = 1; riga <= rowCount; ++riga) {
        decidiColonne();
    }
    // Starts only when all rows are marked: preparaNumeri reuses the cursor riga, so it cannot run
    // inside the loop above.
    for (colonna = 1; colonna <= columnCount; ++colonna) {
        preparaNumeri(colonna);
    }
}

void CardState::azzera() {
    // Checked before anything is touched. Card 2147474774 gives the seed 2147483647, which still
    // fits; the next card throws.
    const auto seed = checkedAdd(numCartella_, seedOffset);
    if (!seed) {
        throw std::overflow_error("Overflow: la cartella " + std::to_string(numCartella_) +
                                  " supera il massimo " + std::to_string(highestCardNumber));
    }
    generator.reseed(*seed);
    for (riga = 1; riga <= rowCount; ++riga) {
        for (colonna = 1; colonna <= columnCount; ++colonna) {
            cartella[riga][colonna] = 0;
        }
    }
}

// Marks five free columns of row `riga`, drawing again whenever the drawn column is taken.
void CardState::decidiColonne() {
    for (conta_ = 1; conta_ <= numbersPerRow;) {
        // The product is at most 9 * (1 - 2^-24) in double, so its integer part is at most 8.
        const auto column = static_cast<std::int16_t>(9.0 * generator.next()) + 1;
        // A draw of 0.5 gives 4.5, cut to 4, and so column 5.
        auto& cell = cartella[riga][column];
        if (cell != 0) {
            continue;
        }
        cell = chosen;
        ++conta_;
    }
}

void CardState::preparaNumeri(std::int16_t column) {
    if (!isGridColumn(column)) {
        throw columnOutOfRange(column);
    }
    for (riga = 1; riga <= rowCount; ++riga) {
        auto& cell = cartella[riga][column];
        if (cell != chosen) {
            continue;
        }
        // Comparing with the rows above is enough, because the rows are filled downwards. Unused
        // cells hold 0, which no column's range contains.
        do {
            cell = numeroCasuale(column);
        } while (repeatsNumberAbove(riga, column));
    }
}

bool CardState::repeatsNumberAbove(std::int16_t row, std::int16_t column) const {
    for (std::int16_t above = 1; above < row; ++above) {
        if (cartella[above][column] == cartella[row][column]) {
            return true;
        }
    }
    return false;
}

std::int16_t CardState::numeroCasuale(std::int16_t column) {
    if (column < 1 || column > columnCount) {
        return 0;
    }
    // Formed in double, so that no product rounds up to its multiplier.
    const double value = generator.next();
    // Column 1 has nine numbers and the last column eleven; the others have ten. A draw of 0.5
    // gives 5 in column 1, 35 in column 4 and 85 in column 9.
    if (column == 1) {
        return static_cast<std::int16_t>(1 + static_cast<int>(value * 9));
    }
    if (column == columnCount) {
        return static_cast<std::int16_t>(80 + static_cast<int>(value * 11));
    }
    return static_cast<std::int16_t>((column - 1) * 10 + static_cast<int>(value * 10));
}

std::int16_t CardState::cell(std::int16_t row, std::int16_t column) const {
    if (row < 0 || row > rowCount) {
        throw std::out_of_range("Indice fuori intervallo: la riga " + std::to_string(row) +
                                " non esiste nella cartella (righe da 0 a 3)");
    }
    if (!isGridColumn(column)) {
        throw columnOutOfRange(column);
    }
    return cartella[row][column];
}

} // namespace cards
