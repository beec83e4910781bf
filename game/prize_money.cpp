/*
 * Turns the organiser's texts into prize worths and back, and works out what a game's takings pay.
 * poolOf() splits the takings into the part kept and the pool; payoutsOf() then walks the plan in
 * order, giving each prize its worth and handing undivided cents on to a later one. It relies on
 * shares that add up to at most wholePool, which checkShares() tests. Nothing is kept between
 * calls: every result comes from the arguments alone.
 */
#include "game/prize_money.h"

#include "game/ascii_text.h"

#include <algorithm>

namespace game {

namespace {

// A prize without an entry gets the default worth, a share of 0, which adds nothing to a sum of
// shares.
PrizeWorth worthOf(const GameMoney& money, PlannedPrize prize) {
    const auto found = money.worths.find(prize);
    return found != money.worths.end() ? found->second : PrizeWorth{};
}

// Tells only that the text holds nothing but digits, commas and periods, not that they form an
// amount; worthFromText() uses it to choose a message.
bool isNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789,.") == std::string_view::npos;
}

// What kind of prize it is in this game: without a price, shares and fixed amounts are no money.
Payout::Kind kindOf(const GameMoney& money, PlannedPrize prize) {
    // Looked up here and not through worthOf(), whose default for a missing prize is a share and
    // would pass for money.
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

std::optional<PrizeWorth> worthFromText(std::string_view typed) {
    const std::string_view text = trimmed(typed);
    if (text.empty()) {
        return std::nullopt;
    }
    PrizeWorth worth;
    // The end of the text decides the kind: "%" is a share, "€" a fixed amount, and what is
    // neither of these nor a bare number is goods.
    if (text.ends_with('%')) {
        const std::optional<BasisPoints> share = shareFromText(text);
        if (!share) {
            throw MoneyError("una quota del montepremi va da 0 a 100 %, con due decimali al "
                             "massimo");
        }
        worth.share = *share;
        return worth;
    }
    if (text.ends_with("€")) {
        const std::optional<Cents> amount = centsFromText(text);
        if (!amount) {
            throw MoneyError("una somma fissa va da 0 a " + euroText(largestAmount) +
                             ", con due decimali al massimo");
        }
        worth.kind = PrizeWorth::Kind::fixed;
        worth.amount = *amount;
        return worth;
    }
    if (isNumber(text)) {
        const std::string number(text);
        throw MoneyError("scrivere «" + number + " %» per una quota del montepremi o «" + number +
                         " €» per una somma fissa");
    }
    worth.kind = PrizeWorth::Kind::goods;
    worth.goods = std::string(text);
    // "cesto natalizio (40 €)": the declared value in brackets at the end.
    const auto open = text.rfind('(');
    // With open > 0 there is a name before the bracket; a text that is all bracket, "(40 €)",
    // stays whole as the goods' name.
    if (text.ends_with(')') && open != std::string_view::npos && open > 0) {
        // The text between the brackets: for "cesto (40)", open is 6 and the size 10, so 2
        // characters from index 7 give "40", and the amount becomes 4000 cents.
        const std::string_view value = text.substr(open + 1, text.size() - open - 2);
        const std::optional<Cents> declared = centsFromText(value);
        if (declared) {
            worth.amount = *declared;
            // The bracket leaves the name only once its value is read. One that is no amount, such
            // as "(per 2)", stays part of the name, unless it has both a digit and a "€", which is
            // taken for a mistyped value and refused.
            worth.goods = std::string(trimmed(text.substr(0, open)));
        } else if (value.find_first_of("0123456789") != std::string_view::npos &&
                   value.find("€") != std::string_view::npos) {
            throw MoneyError("il valore dichiarato della merce, tra parentesi, va da 0 a " +
                             euroText(largestAmount) + ", con due decimali al massimo");
        }
    }
    return worth;
}

std::string worthText(const PrizeWorth& worth) {
    switch (worth.kind) {
    case PrizeWorth::Kind::share:
        return shareText(worth.share);
    case PrizeWorth::Kind::fixed:
        // The editable form has no thousands apart, which centsFromText() would not read back.
        return editableEuroText(worth.amount) + " €";
    case PrizeWorth::Kind::goods:
        break;
    }
    return worth.amount > 0 ? worth.goods + " (" + editableEuroText(worth.amount) + " €)"
                            : worth.goods;
}

Pool poolOf(const GameMoney& money, std::int64_t cardsSold) {
    Pool pool;
    pool.takings = money.price ? takings(cardsSold, *money.price) : 0;
    pool.kept = partOf(pool.takings, money.kept);
    // Subtracted and not rounded on its own, so that kept and pool add up to the takings: of 333
    // cents with 10 % kept, 33 are kept and 300 are the pool.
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
    // Shares of 50 %, 40 % and 20 % sum to 11000 and give 1000, which is 10 % too much.
    return total - wholePool;
}

bool hasShares(const GameMoney& money, const std::vector<PlannedPrize>& plan) {
    return std::any_of(plan.begin(), plan.end(), [&](PlannedPrize prize) {
        // A prize without an entry must not count, so worthOf() with its default share will not do
        // here.
        const auto found = money.worths.find(prize);
        return found != money.worths.end() && found->second.kind == PrizeWorth::Kind::share;
    });
}

void checkShares(const GameMoney& money, const std::vector<PlannedPrize>& plan) {
    const BasisPoints over = sharesOffBy(money, plan);
    // Shares that fall short of the pool are accepted; only an excess throws.
    if (over > 0) {
        throw MoneyError("Le quote dei premi sommano a " + shareText(wholePool + over) +
                         " del montepremi: togliere " + shareText(over));
    }
}

Payouts payoutsOf(const GameMoney& money, const std::vector<PlannedPrize>& plan, Cents pool,
                  const std::map<PlannedPrize, std::vector<std::int32_t>>& winners) {
    Payouts payouts;
    // Where the next share starts in the pool. With 101 cents and two shares of 50 %, the first
    // gets 50 and the second 101 - 50 = 51; rounded down each on its own, they would lose a cent.
    BasisPoints sharedSoFar = 0;
    // The cents the last prize shared did not divide, on their way to the next prize of money.
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    // An index and not a pointer, since push_back() may move the payouts already stored.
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
            // The carried cents are taken whether or not this prize is won, and both payouts
            // record the passage. The reference stays valid because nothing is pushed before its
            // last use.
            if (carrying != none) {
                Payout& from = payouts.prizes[carrying];
                payout.received = from.carried;
                payout.receivedFrom = from.prize;
                from.carriedTo = prize;
                carrying = none;
            }
            payout.amount = payout.worth + payout.received;
            // Without winners nothing is divided or carried, and splitAmong() is not called with
            // zero cards, which it does not take.
            if (!payout.cards.empty()) {
                const Split split =
                    splitAmong(payout.amount, static_cast<int>(payout.cards.size()));
                // A worth of 1000 with 1 cent received, among three cards, gives 333 each and
                // carries 2.
                payout.each = split.each;
                payout.carried = split.remainder;
            }
        }
        // The size before the push is the index this payout is about to get. Goods and prizes
        // without worth carry 0, so an earlier carry stays pending past them.
        if (payout.carried > 0) {
            carrying = payouts.prizes.size();
        }
        payouts.prizes.push_back(std::move(payout));
    }
    // A carry still pending found no later prize of money; its payout keeps carriedTo empty.
    payouts.leftOver = carrying != none ? payouts.prizes[carrying].carried : 0;
    return payouts;
}

} // namespace game
