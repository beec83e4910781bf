#include "game/prize_money.h"

namespace game {

namespace {

PrizeWorth worthOf(const GameMoney& money, PlannedPrize prize) {
    const auto found = money.worths.find(prize);
    return found != money.worths.end() ? found->second : PrizeWorth{};
}

} // namespace

Pool poolOf(const GameMoney& money, std::int64_t cardsSold) {
    Pool pool;
    pool.takings = money.price ? takings(cardsSold, *money.price) : 0;
    pool.kept = partOf(pool.takings, money.kept);
    pool.pool = pool.takings - pool.kept;
    return pool;
}

BasisPoints sharesOffBy(const GameMoney& money, const std::vector<PlannedPrize>& plan) {
    BasisPoints total = 0;
    for (PlannedPrize prize : plan) {
        const PrizeWorth worth = worthOf(money, prize);
        if (worth.kind == PrizeWorth::Kind::share) {
            total += worth.share;
        }
    }
    return total - wholePool;
}

Payouts payoutsOf(const GameMoney& money, const std::vector<PlannedPrize>& plan, Cents pool,
                  const std::map<PlannedPrize, std::vector<std::int32_t>>& winners) {
    Payouts payouts;
    BasisPoints sharedSoFar = 0;
    Cents carry = 0;
    for (PlannedPrize prize : plan) {
        const PrizeWorth worth = worthOf(money, prize);
        Payout payout;
        payout.prize = prize;
        payout.goods = worth.kind == PrizeWorth::Kind::goods;
        if (worth.kind == PrizeWorth::Kind::share) {
            // Each share takes the pool's part up to its end less the part up to its start.
            payout.amount = partOf(pool, sharedSoFar + worth.share) - partOf(pool, sharedSoFar);
            sharedSoFar += worth.share;
        } else if (worth.kind == PrizeWorth::Kind::fixed) {
            payout.amount = worth.amount;
        }
        const auto won = winners.find(prize);
        if (won != winners.end()) {
            payout.cards = won->second;
        }
        if (!payout.goods) {
            payout.amount += carry;
            carry = 0;
        }
        if (!payout.cards.empty() && !payout.goods) {
            const Split split = splitAmong(payout.amount, static_cast<int>(payout.cards.size()));
            payout.each = split.each;
            payout.carried = split.remainder;
            carry = split.remainder;
        }
        payouts.prizes.push_back(std::move(payout));
    }
    payouts.leftOver = carry;
    return payouts;
}

} // namespace game
