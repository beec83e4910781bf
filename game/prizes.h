#pragma once

#include "cards/card_state.h"
#include "game/board.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace game {

// A card as printed: 3 rows of 9 cells, 0 for an empty cell.
using Card = std::array<std::array<std::int16_t, 9>, 3>;

// The card that the printer prints for this number, by the same generation. Throws
// std::overflow_error above the highest card number.
Card cardFor(std::int32_t cardNumber);

// The card that stands in a card state's grid.
Card cardIn(const cards::CardState& state);

// The prizes of the game, by how many numbers of a row are drawn; tombola is all fifteen.
enum class Prize { none = 0, ambo = 2, terno = 3, quaterna = 4, cinquina = 5, tombola = 15 };

// "ambo", "terno", ...; "nessun premio" for none.
std::string prizeName(Prize prize);

// What a card holds against a board.
struct CardCheck {
    std::array<int, 3> drawnInRow{}; // of the five numbers of each row
    Prize best = Prize::none;
    std::vector<int> winningRows; // 1..3: the rows that make the best prize
};

CardCheck checkCard(const Card& card, const Board& board);

// The rows of a checked card that make at least `prize`: those with that many numbers drawn,
// or all three for a tombola; none when the card does not hold it.
std::vector<int> rowsHolding(const CardCheck& check, Prize prize);

} // namespace game
