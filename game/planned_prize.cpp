/*
 * Links the prizes of a plan to the prizes a card can hold. The two differ only for the tombolino,
 * which is checked on the card as a tombola but keeps its own name.
 */
#include "game/planned_prize.h"

namespace game {

Prize cardPrize(PlannedPrize prize) {
    switch (prize) {
    case PlannedPrize::ambo:
        return Prize::ambo;
    case PlannedPrize::terno:
        return Prize::terno;
    case PlannedPrize::quaterna:
        return Prize::quaterna;
    case PlannedPrize::cinquina:
        return Prize::cinquina;
    case PlannedPrize::tombola:
    case PlannedPrize::tombolino:
        break;
    }
    // Tombola and tombolino both leave the switch and end here.
    return Prize::tombola;
}

std::string plannedPrizeName(PlannedPrize prize) {
    return prize == PlannedPrize::tombolino ? "tombolino" : prizeName(cardPrize(prize));
}

std::vector<PlannedPrize> defaultPlan() {
    return {PlannedPrize::ambo, PlannedPrize::terno, PlannedPrize::quaterna, PlannedPrize::cinquina,
            PlannedPrize::tombola};
}

} // namespace game
