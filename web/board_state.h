#pragma once

#include "game/cards_sold.h"
#include "game/evening.h"
#include "game/planned_prize.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace web {

// A prize given in the game, with the cards that hold it standing (several when shared); never
// the winners' names, which are for the record alone.
struct GivenPrize {
    game::PlannedPrize prize;
    std::vector<std::int32_t> cards;
    bool operator==(const GivenPrize&) const = default;
};

// The evening as the players' page shows it: the board of the game in progress in drawing order,
// the game's number, the prize being played with its worth, the prizes given so far and the cards
// sold. A plain value, copied to the server's thread on every change.
struct BoardState {
    std::vector<int> order;
    std::size_t game = 1;
    std::optional<game::PlannedPrize> playing; // none once every prize is given
    std::string playingWorth;                  // "25,00 €", "cesto natalizio"; empty: none said
    std::vector<GivenPrize> given;
    std::vector<game::CardRange> sold; // none: any card is in play
    bool operator==(const BoardState&) const = default;
};

// The state of the evening's game in progress.
BoardState stateOf(const game::Evening& evening);

} // namespace web
