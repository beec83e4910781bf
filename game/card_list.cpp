/*
 * Generates each card of a range in turn through one reused CardState and streams it as a CSV
 * line, after a header that names the cells r1c1 to r3c9.
 */
#include "game/card_list.h"

#include "cards/card_state.h"
#include "cards/fast_mt19937_source.h"

#include <stdexcept>
#include <string>

namespace game {

void writeCardList(std::ostream& out, std::int32_t first, std::int32_t last) {
    if (first > last || last > cards::CardState::highestCardNumber) {
        throw std::invalid_argument("intervallo di cartelle non valido");
    }
    std::string line = "cartella";
    for (int row = 1; row <= 3; ++row) {
        for (int column = 1; column <= 9; ++column) {
            line += ",r" + std::to_string(row) + "c" + std::to_string(column);
        }
    }
    out << line << '\n';

    cards::FastMt19937Source generator;
    cards::CardState state(generator);
    // A stream that fails ends the loop at once, so a long range isn't generated for nothing; the
    // check after the loop then throws.
    for (std::int64_t number = first; number <= last && out; ++number) {
        state.setNumCartella(static_cast<std::int32_t>(number));
        state.calcola();
        line = std::to_string(number);
        for (std::int16_t row = 1; row <= 3; ++row) {
            for (std::int16_t column = 1; column <= 9; ++column) {
                line += ',';
                line += std::to_string(state.cell(row, column));
            }
        }
        out << line << '\n';
    }
    // Flushed before the check, so that a failure to write buffered text is reported too.
    out.flush();
    if (!out) {
        throw std::runtime_error("scrittura dell'elenco interrotta");
    }
}

} // namespace game
