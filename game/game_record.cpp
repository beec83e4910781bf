#include "game/game_record.h"

#include <algorithm>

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
    return Prize::tombola;
}

std::string plannedPrizeName(PlannedPrize prize) {
    return prize == PlannedPrize::tombolino ? "tombolino" : prizeName(cardPrize(prize));
}

std::vector<PlannedPrize> defaultPlan() {
    return {PlannedPrize::ambo, PlannedPrize::terno, PlannedPrize::quaterna, PlannedPrize::cinquina,
            PlannedPrize::tombola};
}

GameRecord::GameRecord(std::vector<PlannedPrize> plan)
    : prizes(std::move(plan)) {}

bool GameRecord::mark(int number, std::int64_t time) {
    if (current.isDrawn(number)) {
        return false;
    }
    current.mark(number);
    draw.push_back({number, false, time});
    return true;
}

bool GameRecord::takeBack(int number, std::int64_t time) {
    if (!current.isDrawn(number)) {
        return false;
    }
    current.unmark(number);
    draw.push_back({number, true, time});
    return true;
}

std::optional<PlannedPrize> GameRecord::nextPrize() const {
    for (PlannedPrize prize : prizes) {
        const bool awarded = std::any_of(given.begin(), given.end(), [prize](const Award& award) {
            return award.prize == prize;
        });
        if (!awarded) {
            return prize;
        }
    }
    return std::nullopt;
}

bool GameRecord::holds(PlannedPrize prize, std::int32_t card, std::vector<int>& rows) const {
    rows = rowsHolding(checkCard(cardFor(card), current), cardPrize(prize));
    return !rows.empty();
}

void GameRecord::give(PlannedPrize prize, std::int32_t card, const std::string& name,
                      std::int64_t time) {
    const std::string cardText = "La cartella " + std::to_string(card);
    const std::string prizeText = plannedPrizeName(prize);
    if (std::find(prizes.begin(), prizes.end(), prize) == prizes.end()) {
        throw PrizeError("Il premio " + prizeText + " non è nel programma di questa partita");
    }
    const std::optional<int> atNumber = current.last();
    std::vector<const Award*> earlier;
    for (const Award& award : given) {
        if (award.prize == prize) {
            earlier.push_back(&award);
        }
    }
    // A prize given before is open only to another card that won it at the same number.
    const bool tie =
        !earlier.empty() && std::all_of(earlier.begin(), earlier.end(), [&](const Award* award) {
            return atNumber && award->atNumber == *atNumber;
        });
    if (prize != nextPrize() && !tie) {
        const std::optional<PlannedPrize> next = nextPrize();
        throw PrizeError(next ? "Ora si assegna " + plannedPrizeName(*next) + ", non " + prizeText
                              : "Tutti i premi di questa partita sono stati assegnati");
    }
    const auto already = [&](PlannedPrize kind) {
        return std::any_of(given.begin(), given.end(), [&](const Award& award) {
            return award.prize == kind && award.card == card;
        });
    };
    if (already(prize) || (prize == PlannedPrize::tombolino && already(PlannedPrize::tombola))) {
        throw PrizeError(
            cardText + " ha già avuto " +
            (prize == PlannedPrize::tombolino ? std::string("la tombola") : prizeText));
    }
    std::vector<int> rows;
    if (!holds(prize, card, rows)) {
        throw PrizeError(cardText + " non fa " + prizeText + " con i numeri estratti");
    }
    given.push_back({prize, card, std::move(rows), atNumber.value_or(0), name, time});
}

PlannedPrize GameRecord::giveDue(std::int32_t card, const std::string& name, std::int64_t time) {
    const std::optional<PlannedPrize> next = nextPrize();
    const std::optional<int> atNumber = current.last();
    const std::optional<PlannedPrize> shared = !given.empty() && atNumber &&
                                                       given.back().atNumber == *atNumber &&
                                                       given.back().prize != next
                                                   ? std::optional(given.back().prize)
                                                   : std::nullopt;
    try {
        if (!next) {
            throw PrizeError("Tutti i premi di questa partita sono stati assegnati");
        }
        give(*next, card, name, time);
        return *next;
    } catch (const PrizeError& forNext) {
        if (!shared) {
            throw;
        }
        try {
            give(*shared, card, name, time);
            return *shared;
        } catch (const PrizeError&) {
            throw forNext;
        }
    }
}

void GameRecord::setPlan(std::vector<PlannedPrize> plan) {
    if (!given.empty()) {
        throw PrizeError("Il programma dei premi non si cambia dopo il primo premio assegnato: "
                         "cambiarlo all'inizio della prossima partita");
    }
    prizes = std::move(plan);
}

void GameRecord::setSold(std::int32_t first, std::int32_t last) {
    soldRange = {first, last};
}

} // namespace game
