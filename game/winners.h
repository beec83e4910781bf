#pragma once

#include "game/board.h"
#include "game/prizes.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace game {

struct Winner {
    std::int32_t cardNumber;
    std::vector<int> rows; // 1..3: the rows that make the prize
};

// The cards of a range that hold the best prize reached on the board so far.
struct Winners {
    Prize prize = Prize::none;
    std::vector<Winner> cards; // by card number; empty while no card holds a prize
    bool complete = true;      // false when the search was cancelled
};

// Checks every card from `first` to `last` against the board, spread over `threads` threads
// (the machine's cores when 0). `first` must not exceed `last`, and neither the highest card
// number. A search whose `cancelled` flag is raised stops early and says so. `checked`, when
// given, counts the cards checked so far, for a progress shown elsewhere.
//
// With `atLeast`, the cards are all those that hold at least that prize (the prize the game is
// at), with the rows that make it, and `prize` is `atLeast` when any does.
Winners findWinners(std::int32_t first, std::int32_t last, const Board& board, unsigned threads = 0,
                    const std::atomic<bool>* cancelled = nullptr,
                    std::atomic<std::int64_t>* checked = nullptr, Prize atLeast = Prize::none);

} // namespace game
