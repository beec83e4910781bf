#include "web/board_state.h"

#include "game/money.h"
#include "game/prize_money.h"

#include <algorithm>

namespace web {

namespace {

// What the prize being played is worth, as the hall says it: its amount of money, or its goods;
// nothing for a game without money or a share of the pool while no card is priced.
std::string worthOf(const game::GameRecord& record, game::PlannedPrize prize) {
    for (const game::Payout& payout : game::accountOf(record).payouts.prizes) {
        if (payout.prize != prize) {
            continue;
        }
        if (payout.kind == game::Payout::Kind::goods) {
            return record.money().worths.at(prize).goods;
        }
        if (payout.kind == game::Payout::Kind::money) {
            return game::euroText(payout.amount);
        }
    }
    return {};
}

// The standing prizes in the order given, the cards that share one under it.
std::vector<GivenPrize> givenIn(const game::GameRecord& record) {
    std::vector<GivenPrize> given;
    for (const game::Award* award : record.standing()) {
        const auto same = std::find_if(given.begin(), given.end(), [&](const GivenPrize& one) {
            return one.prize == award->prize;
        });
        if (same != given.end()) {
            same->cards.push_back(award->card);
        } else {
            given.push_back({award->prize, {award->card}});
        }
    }
    return given;
}

} // namespace

BoardState stateOf(const game::Evening& evening) {
    const game::GameRecord& record = evening.current();
    BoardState state;
    state.order = record.board().order();
    state.game = evening.all().size();
    state.playing = record.nextPrize();
    if (state.playing) {
        state.playingWorth = worthOf(record, *state.playing);
    }
    state.given = givenIn(record);
    state.sold = record.sold().ranges();
    return state;
}

} // namespace web
