#pragma once

#include "game/board.h"
#include "game/cards_sold.h"
#include "game/planned_prize.h"
#include "game/prize_money.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace game {

// The longest name, place or description of goods kept, in bytes: far beyond what anyone types,
// it bounds the lines of the evening's file.
inline constexpr std::size_t longestName = 1000;

// A winner's name as it is kept: on one line, with line breaks and other control characters
// (a paste from a list) as blanks, no blanks around it, and cut to longestName bytes, at the
// start of a character.
std::string nameOnOneLine(std::string name);

// A prize that cannot be given: to a card that does not hold it, or out of the plan's order.
class PrizeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A change asked of a game that is closed: what() says what is refused, and where to go on.
class GameClosedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a game was closed: the time, in seconds since the epoch (0 when not known), and the place
// of the evening then, so that its record stays as it was.
struct Closing {
    std::int64_t time;
    std::string place;
    bool operator==(const Closing&) const = default;
};

// One step of the draw, with its time in seconds since the epoch: a number drawn, or a number
// taken back as a mistake. A correction stays in the record as a correction.
struct DrawEvent {
    int number;
    bool correction;
    std::int64_t time;
    bool operator==(const DrawEvent&) const = default;
};

// A prize given to a card: the rows that make it, the number at which it was given (the last
// drawn then), the winner's name for the receipt, which may be empty, and how many steps of the
// draw came before it, so that the record can tell at which number the card completed the prize
// and whether a later correction undid it. A prize given by mistake is withdrawn, not erased:
// it stays in the record with the time it was withdrawn.
struct Award {
    PlannedPrize prize;
    std::int32_t card;
    std::vector<int> rows;
    int atNumber;
    std::string name;
    std::int64_t time;
    std::size_t drawSteps = 0;
    std::optional<std::int64_t> withdrawn;
    bool operator==(const Award&) const = default;
};

// One game of an evening, as its record: the draw in order with its corrections, the plan of
// its prizes, the prizes given, and the range of the cards sold.
class GameRecord {
public:
    explicit GameRecord(std::vector<PlannedPrize> plan = defaultPlan());

    // A number drawn; false, with nothing recorded, when it already is.
    bool mark(int number, std::int64_t time);
    // A number taken back; false, with nothing recorded, when it is not drawn.
    bool takeBack(int number, std::int64_t time);
    // Both throw GameClosedError once the game is closed, as every change of it below does.

    // Closes the game: its record stays as it is now, with the time and the place, kept on one
    // line as a name is. Throws GameClosedError when it is closed already.
    void close(std::int64_t time, std::string place);
    const std::optional<Closing>& closing() const { return closed; }
    // Throws GameClosedError, saying that `what` is refused, when the game is closed.
    void checkOpen(const std::string& what) const;
    // Whether the plan, the money and the cards sold are fixed: by the first prize, given or
    // withdrawn since, or by the game's closing.
    bool isFixed() const { return !given.empty() || closed; }

    const Board& board() const { return current; }
    const std::vector<DrawEvent>& events() const { return draw; }
    const std::vector<PlannedPrize>& plan() const { return prizes; }
    const std::vector<Award>& awards() const { return given; }
    // The prizes given and not withdrawn, in the order given.
    std::vector<const Award*> standing() const;

    // The first prize of the plan not yet given; nothing once all are.
    std::optional<PlannedPrize> nextPrize() const;
    // The prize just given, which another card that holds it at this same number shares;
    // nothing once a number is drawn or taken back after it.
    std::optional<PlannedPrize> sharedPrize() const;
    // Gives `prize` to `card`: the next prize of the plan, or one given at this same number to
    // another card (several cards can win a prize at the same number). Throws PrizeError, with
    // a message for the operator, when the card does not hold the prize on the board now, has
    // it already, or the prize is not the one the game is at.
    void give(PlannedPrize prize, std::int32_t card, const std::string& name, std::int64_t time);
    // Gives the card the prize the game is at or, when it does not hold that one, the prize just
    // given at this same number, which it shares; returns the prize given. Throws PrizeError as
    // give() does, with the refusal of the prize the game is at.
    PlannedPrize giveDue(std::int32_t card, const std::string& name, std::int64_t time);

    // Withdraws the last prize given and not withdrawn (one given by mistake): it stays in the
    // record as a correction, and the game is at that prize again. Throws PrizeError when no
    // prize is left to withdraw.
    const Award& withdrawLast(std::int64_t time);

    // The number whose drawing completed the award's prize on its card: the last step of the
    // draw before the award after which the card held the prize.
    std::optional<int> completedAt(const Award& award) const;
    // The number whose taking back, after the award, left its card without the prize.
    std::optional<int> undoneBy(const Award& award) const;

    // Changes the plan while no prize is given yet; throws PrizeError once one is, for a plan
    // of no prize or one that names a prize twice, and MoneyError when the shares of the new
    // plan's prizes would exceed the pool.
    void setPlan(std::vector<PlannedPrize> plan);
    // The price of a card, the part kept and the prizes' worths: changed, as the plan, while no
    // prize is given yet; throws PrizeError once one is. Throws MoneyError for a price, a part
    // kept, a share or an amount beyond its limits, or shares of the plan's prizes that exceed
    // the pool. A worth keeps only what its kind uses: a share its share, a fixed amount its
    // amount, goods their amount and description.
    void setMoney(GameMoney money);
    const GameMoney& money() const { return worth; }

    // A prize as a saved record holds it, with no check: it was checked when it was given.
    void restore(Award award) { given.push_back(std::move(award)); }
    // The closing as a saved record holds it.
    void restoreClosing(Closing closing) { closed = std::move(closing); }

    // The cards sold: changed, as the plan and the money, while no prize is given yet; throws
    // PrizeError once one is, since the prizes and the takings were counted on them.
    void setSold(CardsSold cards);
    void setSold(std::int32_t first, std::int32_t last) { setSold(CardsSold(first, last)); }
    // The cards sold as a saved record holds them, with no check.
    void restoreSold(CardsSold cards) { cardsSold = std::move(cards); }
    const CardsSold& sold() const { return cardsSold; }
    bool isSold(std::int32_t card) const { return cardsSold.contains(card); }

    bool operator==(const GameRecord&) const = default;

private:
    // Whether the card holds the prize on the board now.
    bool holds(PlannedPrize prize, std::int32_t card, std::vector<int>& rows) const;

    std::vector<PlannedPrize> prizes;
    std::vector<DrawEvent> draw;
    Board current;
    std::vector<Award> given;
    CardsSold cardsSold;
    GameMoney worth;
    std::optional<Closing> closed;
};

// The money of a game as it stands: its pool from the cards sold (none set: no pool), and what
// each prize of its plan pays to the cards that hold it standing; cards given one prize share
// it. A prize that a later correction undid pays nothing, and is due again. Throws MoneyError
// when the takings cannot be counted.
struct GameAccount {
    Pool pool;
    Payouts payouts;
};
GameAccount accountOf(const GameRecord& game);

} // namespace game
