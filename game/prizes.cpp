/*
 * Makes a card from its number, or reads it from a card state, and compares it with the drawn
 * numbers. checkCard() keeps the count of each row beside the best prize, so that rowsHolding()
 * can answer for a lower prize without the board.
 */
#include "game/prizes.h"

#include "cards/fast_mt19937_source.h"

#include <algorithm>

namespace game {

Card cardFor(std::int32_t cardNumber) {
    cards::FastMt19937Source generator;
    cards::CardState state(generator);
    state.setNumCartella(cardNumber);
    state.calcola();
    return cardIn(state);
}

Card cardIn(const cards::CardState& state) {
    Card card{};
    for (std::int16_t row = 1; row <= 3; ++row) {
        for (std::int16_t column = 1; column <= 9; ++column) {
            // The state counts rows and columns from 1, the array from 0.
            card[row - 1][column - 1] = state.cell(row, column);
        }
    }
    return card;
}

std::string prizeName(Prize prize) {
    switch (prize) {
    case Prize::ambo:
        return "ambo";
    case Prize::terno:
        return "terno";
    case Prize::quaterna:
        return "quaterna";
    case Prize::cinquina:
        return "cinquina";
    case Prize::tombola:
        return "tombola";
    case Prize::none:
        break;
    }
    return "nessun premio";
}

CardCheck checkCard(const Card& card, const Board& board) {
    CardCheck check;
    for (std::size_t row = 0; row < card.size(); ++row) {
        check.drawnInRow[row] = static_cast<int>(
            std::count_if(card[row].begin(), card[row].end(), [&board](std::int16_t number) {
                // 0 marks an empty cell and must not be looked up as a number.
                return number != 0 && board.isDrawn(number);
            }));
    }
    const int most = *std::max_element(check.drawnInRow.begin(), check.drawnInRow.end());
    const int total = check.drawnInRow[0] + check.drawnInRow[1] + check.drawnInRow[2];
    // Tested before the rows, since a full card also has five in a row and would pass for a
    // cinquina.
    if (total == 15) {
        check.best = Prize::tombola;
        check.winningRows = {1, 2, 3};
    } else if (most >= 2) {
        // The values of Prize from ambo to cinquina are the counts themselves, 2 to 5, so the cast
        // needs no table.
        check.best = static_cast<Prize>(most);
        for (int row = 0; row < 3; ++row) {
            // Rows that tie all win: counts of 3, 1 and 3 make a terno on rows 1 and 3.
            if (check.drawnInRow[row] == most) {
                check.winningRows.push_back(row + 1);
            }
        }
    }
    return check;
}

std::vector<int> rowsHolding(const CardCheck& check, Prize prize) {
    // Tombola has the value 15, which no single row reaches, so the comparison below cannot find
    // it.
    if (prize == Prize::tombola) {
        return check.best == Prize::tombola ? std::vector<int>{1, 2, 3} : std::vector<int>{};
    }
    std::vector<int> rows;
    for (int row = 0; row < 3; ++row) {
        if (check.drawnInRow[static_cast<std::size_t>(row)] >= static_cast<int>(prize)) {
            rows.push_back(row + 1);
        }
    }
    return rows;
}

} // namespace game
