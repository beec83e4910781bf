#include "game/prize_money.h"

#include <algorithm>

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

bool hasShares(const GameMoney& money, const std::vector<PlannedPrize>& plan) {
    return std::any_of(plan.begin(), plan.end(), [&](PlannedPrize prize) {
        const auto found = money.worths.find(prize);
        return found != money.worths.end() && found->second.kind == PrizeWorth::Kind::share;
    });
}

void checkShares(const GameMoney& money, const std::vector<PlannedPrize>& plan) {
    const BasisPoints over = sharesOffBy(money, plan);
    if (over > 0) {
        throw MoneyError("Le quote dei premi sommano a " + shareText(wholePool + over) +
                         " del montepremi: togliere " + shareText(over));
    }
}

namespace {

// What kind of prize it is in this game: without a price, shares and fixed amounts are no money.
Payout::Kind kindOf(const GameMoney& money, PlannedPrize prize) {
    const auto found = money.worths.find(prize);
    if (found == money.worths.end()) {
        return Payout::Kind::none;
    }
    if (found->second.kind == PrizeWorth::Kind::goods) {
        return Payout::Kind::goods;
    }
    return money.price ? Payout::Kind::money : Payout::Kind::none;
}

} // namespace

Payouts payoutsOf(const GameMoney& money, const std::vector<PlannedPrize>& plan, Cents pool,
                  const std::map<PlannedPrize, std::vector<std::int32_t>>& winners) {
    Payouts payouts;
    BasisPoints sharedSoFar = 0;
    // The cents the last prize shared did not divide, on their way to the next prize of money.
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t carrying = none;
    for (PlannedPrize prize : plan) {
        const PrizeWorth worth = worthOf(money, prize);
        Payout payout;
        payout.prize = prize;
        payout.kind = kindOf(money, prize);
        const auto won = winners.find(prize);
        if (won != winners.end()) {
            payout.cards = won->second;
        }
        if (payout.kind == Payout::Kind::money) {
            if (worth.kind == PrizeWorth::Kind::share) {
                // Each share takes the pool's part up to its end less the part up to its start.
                payout.worth = partOf(pool, sharedSoFar + worth.share) - partOf(pool, sharedSoFar);
                sharedSoFar += worth.share;
            } else {
                payout.worth = worth.amount;
            }
            if (carrying != none) {
                Payout& from = payouts.prizes[carrying];
                payout.received = from.carried;
                payout.receivedFrom = from.prize;
                from.carriedTo = prize;
                carrying = none;
            }
            payout.amount = payout.worth + payout.received;
            if (!payout.cards.empty()) {
                const Split split =
                    splitAmong(payout.amount, static_cast<int>(payout.cards.size()));
                payout.each = split.each;
                payout.carried = split.remainder;
            }
        }
        if (payout.carried > 0) {
            carrying = payouts.prizes.size();
        }
        payouts.prizes.push_back(std::move(payout));
    }
    payouts.leftOver = carrying != none ? payouts.prizes[carrying].carried : 0;
    return payouts;
}

} // namespace game
