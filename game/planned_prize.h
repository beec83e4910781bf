#pragma once

#include "game/prizes.h"

#include <array>
#include <string>
#include <vector>

namespace game {

// The prizes a game may give, in the order the evening's plan lists them. The tombolino is a
// second tombola: it goes to the next card that completes after the tombola was given.
enum class PlannedPrize { ambo, terno, quaterna, cinquina, tombola, tombolino };

// Every prize an evening can plan, in the order of the game.
inline constexpr std::array<PlannedPrize, 6> allPlannedPrizes{
    PlannedPrize::ambo,     PlannedPrize::terno,   PlannedPrize::quaterna,
    PlannedPrize::cinquina, PlannedPrize::tombola, PlannedPrize::tombolino};

// "ambo", "terno", "quaterna", "cinquina", "tombola", "tombolino".
std::string plannedPrizeName(PlannedPrize prize);
// Ambo, terno, quaterna, cinquina, tombola.
std::vector<PlannedPrize> defaultPlan();
// What a card must hold on the board for a prize of the plan: the tombolino is a tombola.
Prize cardPrize(PlannedPrize prize);

} // namespace game
