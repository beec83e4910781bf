#pragma once

#include "game/money.h"
#include "game/planned_prize.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// What a planned prize is worth: a share of the game's prize pool, a fixed amount, or goods
// (a hamper, a voucher) with a declared value, or none.
struct PrizeWorth {
    enum class Kind { share, fixed, goods };
    Kind kind = Kind::share;
    BasisPoints share = 0; // of the pool, for a share
    Cents amount = 0;      // the fixed amount, or the goods' declared value (0: none declared)
    std::string goods;     // what the goods are: "cesto natalizio"
    bool operator==(const PrizeWorth&) const = default;
};

// A prize's worth as the organiser writes it: "10 %" (a share of the pool, at most 100 %),
// "25 €" (a fixed amount), or goods, "cesto natalizio (40 €)" with its declared value or
// "cesto natalizio" without; nothing for an empty text, which is no worth. Throws MoneyError,
// saying what the text takes, for a bare number, a share or amount beyond its limits, or more
// than two decimals.
std::optional<PrizeWorth> worthFromText(std::string_view text);
// The worth as worthFromText() reads it back: "10 %", "25,00 €", "cesto natalizio (40,00 €)".
std::string worthText(const PrizeWorth& worth);

// The money of a game: the price of a card (none: a game without money), the share of the
// takings that the organisation keeps, and each prize's worth.
struct GameMoney {
    std::optional<Cents> price;
    BasisPoints kept = 0;
    std::map<PlannedPrize, PrizeWorth> worths;
    bool operator==(const GameMoney&) const = default;
};

// The takings of a game, the part kept and the prize pool, the rest. Throws MoneyError when
// the takings cannot be counted.
struct Pool {
    Cents takings = 0;
    Cents kept = 0;
    Cents pool = 0;
};
Pool poolOf(const GameMoney& money, std::int64_t cardsSold);

// How far the shares of the plan's prizes are from the whole pool: 0 when they add up to it,
// negative when they fall short, positive when they exceed it.
BasisPoints sharesOffBy(const GameMoney& money, const std::vector<PlannedPrize>& plan);
// Whether any prize of the plan is a share of the pool.
bool hasShares(const GameMoney& money, const std::vector<PlannedPrize>& plan);
// Throws MoneyError, saying by how much, when the shares of the plan's prizes exceed the pool.
void checkShares(const GameMoney& money, const std::vector<PlannedPrize>& plan);

// What one prize of the plan pays. A prize of money has its worth, its own part of the pool or
// its fixed amount, and may receive the cents an earlier prize carried on; the cards that won it
// at one number share the two, `each` getting the same whole cents, and the cents that do not
// divide are `carried` on to the next prize of money (by the last, to the organisation). Goods
// and a prize with no worth pay no cents: what comes their way passes them by.
struct Payout {
    enum class Kind { none, money, goods };
    PlannedPrize prize = PlannedPrize::ambo;
    Kind kind = Kind::none;
    Cents worth = 0;
    Cents received = 0; // carried on to it by `receivedFrom`
    std::optional<PlannedPrize> receivedFrom;
    Cents amount = 0;                // its worth and what it received
    std::vector<std::int32_t> cards; // none while the prize is not won
    Cents each = 0;
    Cents carried = 0;
    std::optional<PlannedPrize> carriedTo; // none: to the organisation
    bool operator==(const Payout&) const = default;
};

// The payouts of the plan, in its order, and the cents carried on past its last prize, which
// stay with the organisation.
struct Payouts {
    std::vector<Payout> prizes;
    Cents leftOver = 0;
};

// The payouts given the pool and the cards that won each prize (`winners`; a prize not won yet
// has none). The shares of the pool are shared out by cumulative rounding, so that the worths
// add up to the pool's part they make: no cent is lost. A game without a price has no money:
// its shares and fixed amounts pay nothing, and only its goods are prizes. A prize not won yet
// keeps what comes to it.
Payouts payoutsOf(const GameMoney& money, const std::vector<PlannedPrize>& plan, Cents pool,
                  const std::map<PlannedPrize, std::vector<std::int32_t>>& winners);

} // namespace game
