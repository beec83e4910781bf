/*
 * Keeps one game as a draw log, a board and a list of awards, and refuses changes that would break
 * the order of the prizes. Numbers go to the board and to the log together; awards are appended
 * with their position in that log, so a later replay can tell when a card completed its prize and
 * whether a correction undid it. Withdrawing marks an award instead of removing it, so code that
 * asks which prizes count goes through standing(). The plan, the money and the cards sold can be
 * changed only while the award list is empty and the game is open. The accounts are computed from
 * the record on request.
 */
#include "game/game_record.h"

#include "game/ascii_text.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string_view>

namespace game {

GameRecord::GameRecord(std::vector<PlannedPrize> plan)
    : prizes(std::move(plan)) {}

// `what` is an Italian clause set into the middle of the message, so callers pass it without a
// capital or a final period.
void GameRecord::checkOpen(const std::string& what) const {
    if (closed) {
        throw GameClosedError("La partita è chiusa: " + what +
                              ". Per giocare ancora, «Nuova partita» inizia la prossima");
    }
}

void GameRecord::close(std::int64_t time, std::string place) {
    if (closed) {
        throw GameClosedError("La partita è già chiusa");
    }
    closed = Closing{time, nameOnOneLine(std::move(place))};
}

bool GameRecord::mark(int number, std::int64_t time) {
    checkOpen("non si segnano più numeri");
    if (current.isDrawn(number)) {
        return false;
    }
    // The board and the log change together: the board answers what is drawn now, while
    // completedAt() and undoneBy() rebuild past boards from the log alone. A number drawn, taken
    // back and drawn again leaves three events.
    current.mark(number);
    draw.push_back({number, false, time});
    return true;
}

bool GameRecord::takeBack(int number, std::int64_t time) {
    checkOpen("non si tolgono più numeri");
    if (!current.isDrawn(number)) {
        return false;
    }
    current.unmark(number);
    draw.push_back({number, true, time});
    return true;
}

// Breaks are replaced first, then the ends are trimmed, then the length is cut, so blanks that
// came from breaks at the ends do not count towards the limit. Text made only of blanks and breaks
// comes back empty.
std::string nameOnOneLine(std::string name) {
    // U+0085, U+2028 and U+2029 break lines too; each becomes one blank.
    constexpr std::string_view unicodeBreaks[] = {"\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9"};
    const std::string_view text = name;
    std::string line;
    line.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto unicodeBreak = std::find_if(
            std::begin(unicodeBreaks), std::end(unicodeBreaks),
            [&](std::string_view lineBreak) { return text.substr(at).starts_with(lineBreak); });
        if (unicodeBreak != std::end(unicodeBreaks)) {
            line += ' ';
            at += unicodeBreak->size();
            continue;
        }
        // The unsigned value matters: where char is signed, the bytes of accented letters are
        // negative and would pass for control characters.
        const auto c = static_cast<unsigned char>(text[at++]);
        line += c < 0x20 || c == 0x7f ? ' ' : static_cast<char>(c);
    }
    std::string_view kept = trimmed(line);
    if (kept.size() > longestName) {
        std::size_t cut = longestName;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. With a three-byte character at
        // bytes 999 to 1001, the cut at 1000 falls on such a byte and moves back to 999, dropping
        // the whole character. The text is longer than the limit here, so kept[cut] exists.
        while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xc0) == 0x80) {
            --cut; // a byte inside a character
        }
        // The cut may leave a blank at the new end, hence the second trim.
        kept = trimmed(kept.substr(0, cut));
    }
    return std::string(kept);
}

// The pointers lead into the award list, so they must not be used after a prize is added to it,
// which may move the awards.
std::vector<const Award*> GameRecord::standing() const {
    std::vector<const Award*> awards;
    for (const Award& award : given) {
        if (!award.withdrawn) {
            awards.push_back(&award);
        }
    }
    return awards;
}

// Looks for the first gap in the plan rather than counting awards. Withdrawing the award of a
// prize therefore brings that prize back, unless another standing award, to a card that shared it,
// still covers it.
std::optional<PlannedPrize> GameRecord::nextPrize() const {
    const std::vector<const Award*> awards = standing();
    for (PlannedPrize prize : prizes) {
        const bool awarded = std::any_of(awards.begin(), awards.end(), [prize](const Award* award) {
            return award->prize == prize;
        });
        if (!awarded) {
            return prize;
        }
    }
    return std::nullopt;
}

std::optional<PlannedPrize> GameRecord::sharedPrize() const {
    const std::vector<const Award*> awards = standing();
    const std::optional<int> atNumber = current.last();
    if (awards.empty() || !atNumber || awards.back()->atNumber != *atNumber) {
        return std::nullopt;
    }
    return awards.back()->prize;
}

// `rows` is overwritten in both outcomes and is left empty when the card does not hold the prize.
bool GameRecord::holds(PlannedPrize prize, std::int32_t card, std::vector<int>& rows) const {
    rows = rowsHolding(checkCard(cardFor(card), current), cardPrize(prize));
    return !rows.empty();
}

// Every check comes before the single push_back at the end, so a refusal leaves the record
// untouched. giveDue() relies on this to try a second prize after the first is refused.
void GameRecord::give(PlannedPrize prize, std::int32_t card, const std::string& name,
                      std::int64_t time) {
    checkOpen("non si assegnano più premi");
    const std::string cardText = "La cartella " + std::to_string(card);
    const std::string prizeText = plannedPrizeName(prize);
    if (std::find(prizes.begin(), prizes.end(), prize) == prizes.end()) {
        throw PrizeError("Il premio " + prizeText + " non è nel programma di questa partita");
    }
    if (!isSold(card)) {
        throw PrizeError(cardText + " non è tra le cartelle vendute (" + cardsSold.described() +
                         "): non può avere un premio");
    }
    const std::optional<int> atNumber = current.last();
    const std::vector<const Award*> awards = standing();
    std::vector<const Award*> earlier;
    std::copy_if(awards.begin(), awards.end(), std::back_inserter(earlier),
                 [prize](const Award* award) { return award->prize == prize; });
    // A prize given before is open only to another card that won it at the same number.
    const bool tie =
        !earlier.empty() && std::all_of(earlier.begin(), earlier.end(), [&](const Award* award) {
            return atNumber && award->atNumber == *atNumber;
        });
    // Once the plan is used up nextPrize() is empty and differs from any prize, so only a tie
    // passes. The test for an empty `earlier` matters, as all_of is true for no awards and would
    // let a prize be given ahead of its turn.
    if (prize != nextPrize() && !tie) {
        const std::optional<PlannedPrize> next = nextPrize();
        throw PrizeError(next ? "Ora si assegna " + plannedPrizeName(*next) + ", non " + prizeText
                              : "Tutti i premi di questa partita sono stati assegnati");
    }
    const auto already = [&](PlannedPrize kind) {
        return std::any_of(awards.begin(), awards.end(), [&](const Award* award) {
            return award->prize == kind && award->card == card;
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
    // Cards that complete at the number the tombola was given at share the tombola: the
    // tombolino goes to the next card to complete, at a later number.
    const bool atTheTombolasNumber =
        prize == PlannedPrize::tombolino &&
        std::any_of(awards.begin(), awards.end(), [&](const Award* award) {
            return award->prize == PlannedPrize::tombola && atNumber &&
                   award->atNumber == *atNumber;
        });
    if (atTheTombolasNumber) {
        throw PrizeError(cardText + " fa tombola allo stesso numero della tombola, che si divide: "
                                    "il tombolino va a chi la completa dopo");
    }
    // The size of the log splits it around the award: with 10 events so far, steps 0 to 9 came
    // before it and step 10 will be the first after.
    given.push_back({prize, card, std::move(rows), atNumber.value_or(0), nameOnOneLine(name), time,
                     draw.size(), std::nullopt});
}

// Searching from the end makes repeated calls withdraw earlier and earlier awards. The list never
// shrinks, so the plan, the money and the cards sold stay fixed even when all prizes are
// withdrawn. The returned reference lasts only until another award is added.
const Award& GameRecord::withdrawLast(std::int64_t time) {
    checkOpen("non si ritirano più premi");
    const auto last = std::find_if(given.rbegin(), given.rend(),
                                   [](const Award& award) { return !award.withdrawn; });
    if (last == given.rend()) {
        throw PrizeError("Nessun premio da ritirare in questa partita");
    }
    last->withdrawn = time;
    return *last;
}

namespace {

// Replays the draw step by step and tells, after each step, whether a card holds a prize.
class Replay {
public:
    // Starts from an empty board, so the events must be fed from the first one, in order. Only the
    // card and the prize are taken from the award.
    Replay(const Award& award)
        : card(cardFor(award.card))
        , prize(cardPrize(award.prize)) {}

    bool step(const DrawEvent& event) {
        if (event.correction) {
            board.unmark(event.number);
        } else {
            board.mark(event.number);
        }
        return !rowsHolding(checkCard(card, board), prize).empty();
    }

private:
    Card card;
    Prize prize;
    Board board;
};

} // namespace

// Remembers the latest passage from not holding to holding. If 12 completes the prize, then 5 is
// taken back and drawn again before the award, the answer is 5. A card that does not hold the
// prize at the award gives nothing.
std::optional<int> GameRecord::completedAt(const Award& award) const {
    Replay replay(award);
    std::optional<int> completed;
    bool held = false;
    for (std::size_t index = 0; index < award.drawSteps && index < draw.size(); ++index) {
        const bool holds = replay.step(draw[index]);
        if (holds && !held) {
            completed = draw[index].number;
        }
        held = holds;
    }
    return held ? completed : std::nullopt;
}

std::optional<int> GameRecord::undoneBy(const Award& award) const {
    Replay replay(award);
    // The replay covers the steps before the award too, because the board has to be built up, but
    // only corrections after it can be the answer. The first one that leaves the card without the
    // prize is returned, even if the number is drawn again later.
    for (std::size_t index = 0; index < draw.size(); ++index) {
        const bool holds = replay.step(draw[index]);
        if (index >= award.drawSteps && draw[index].correction && !holds) {
            return draw[index].number;
        }
    }
    return std::nullopt;
}

PlannedPrize GameRecord::giveDue(std::int32_t card, const std::string& name, std::int64_t time) {
    checkOpen("non si assegnano più premi");
    // Both candidates are read before anything is given, since a successful give() changes them.
    const std::optional<PlannedPrize> next = nextPrize();
    const std::optional<PlannedPrize> shared = sharedPrize();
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
            // The operator sees why the prize now due was refused, not why the shared one was, as
            // the first refusal is the one that concerns the game's progress.
            throw forNext;
        }
    }
}

void GameRecord::setPlan(std::vector<PlannedPrize> plan) {
    checkOpen("il programma dei premi si cambia nella prossima");
    if (!given.empty()) {
        throw PrizeError("Il programma dei premi non si cambia dopo il primo premio assegnato: "
                         "cambiarlo all'inizio della prossima partita");
    }
    if (plan.empty()) {
        throw PrizeError("Il programma deve avere almeno un premio");
    }
    for (auto prize = plan.begin(); prize != plan.end(); ++prize) {
        // nextPrize() counts a prize as given once any standing award carries it, so a second
        // mention would never come due.
        if (std::find(std::next(prize), plan.end(), *prize) != plan.end()) {
            throw PrizeError("Il programma nomina " + plannedPrizeName(*prize) +
                             " più di una volta: ogni premio si assegna una volta per partita");
        }
    }
    // The shares are checked against the new plan before it replaces the old one; an exception
    // leaves the old plan in place.
    checkShares(worth, plan);
    prizes = std::move(plan);
}

namespace {

// Throws MoneyError for a share beyond the pool, or an amount beyond those the evening counts.
void checkWorth(PlannedPrize prize, const PrizeWorth& worth) {
    // Only the field that the kind uses is checked. The other is ignored here and set to zero by
    // setMoney().
    if (worth.kind == PrizeWorth::Kind::share && (worth.share < 0 || worth.share > wholePool)) {
        throw MoneyError("La quota del montepremi per " + plannedPrizeName(prize) +
                         " va da 0 a 100 %");
    }
    if (worth.kind != PrizeWorth::Kind::share &&
        (worth.amount < 0 || worth.amount > largestAmount)) {
        throw MoneyError("Il valore di " + plannedPrizeName(prize) + " va da " + euroText(0) +
                         " a " + euroText(largestAmount));
    }
}

} // namespace

// Works on its own copy and stores it in the last statement, so an exception at any point leaves
// the record's money as it was.
void GameRecord::setMoney(GameMoney money) {
    if (money.price && (*money.price < 0 || *money.price > largestPrice)) {
        throw MoneyError("Il prezzo di una cartella va da " + euroText(0) + " a " +
                         euroText(largestPrice) + ", non " + euroText(*money.price));
    }
    if (money.kept < 0 || money.kept > wholePool) {
        throw MoneyError("La trattenuta per l'organizzazione va da 0 a 100 %, non " +
                         shareText(money.kept));
    }
    for (const auto& [prize, value] : money.worths) {
        checkWorth(prize, value);
    }
    checkShares(money, prizes);
    checkOpen("i soldi si cambiano nella prossima");
    if (!given.empty()) {
        throw PrizeError("Il prezzo delle cartelle e il valore dei premi non si cambiano dopo il "
                         "primo premio assegnato: cambiarli all'inizio della prossima partita");
    }
    // A description pasted with a line break is kept on one line, as a winner's name is; goods
    // are always named, so that the record and the hall say what they are. A worth keeps only
    // what its kind uses, which is all the record writes of it.
    for (auto& [prize, value] : money.worths) {
        value.share = value.kind == PrizeWorth::Kind::share ? value.share : 0;
        value.amount = value.kind == PrizeWorth::Kind::share ? 0 : value.amount;
        value.goods =
            value.kind == PrizeWorth::Kind::goods ? nameOnOneLine(std::move(value.goods)) : "";
        // Checked after the clean-up, so a description of blanks alone is refused as well.
        if (value.kind == PrizeWorth::Kind::goods && value.goods.empty()) {
            throw MoneyError("La merce in premio per " + plannedPrizeName(prize) +
                             " va descritta: per esempio «cesto natalizio»");
        }
    }
    worth = std::move(money);
}

void GameRecord::setSold(CardsSold cards) {
    checkOpen("le cartelle vendute si cambiano nella prossima");
    if (!given.empty()) {
        throw PrizeError("Le cartelle vendute non si cambiano dopo il primo premio assegnato: "
                         "cambiarle all'inizio della prossima partita");
    }
    cardsSold = std::move(cards);
}

// Cards standing with the same prize are gathered under one key, in the order they were given it,
// which is how a shared prize reaches payoutsOf() with all its winners.
GameAccount accountOf(const GameRecord& game) {
    GameAccount account;
    account.pool = poolOf(game.money(), game.sold().count());
    std::map<PlannedPrize, std::vector<std::int32_t>> winners;
    for (const Award* award : game.standing()) {
        // Each standing award costs a replay of the whole draw. An undone award stays in the
        // record and is only left out of the winners.
        if (!game.undoneBy(*award)) {
            winners[award->prize].push_back(award->card);
        }
    }
    account.payouts = payoutsOf(game.money(), game.plan(), account.pool.pool, winners);
    return account;
}

} // namespace game
