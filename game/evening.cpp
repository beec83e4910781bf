#include "game/evening.h"

#include "cards/card_state.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <ostream>
#include <sstream>

namespace game {

namespace {

constexpr std::string_view header = "Verifica cartelle: serata 2";
// Its prizes after the whole draw of their game, and no withdrawn prizes.
constexpr std::string_view unorderedHeader = "Verifica cartelle: serata 1";
constexpr std::string_view earlierHeader = "Verifica cartelle: tabellone 1";

// Card numbers run from the lowest 32-bit number to the last whose card can be generated.
constexpr std::int64_t lowestCard = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t highestCard = cards::CardState::highestCardNumber;
// Far more games than an evening holds; a file of more is not an evening's.
constexpr std::size_t mostGames = 1000;

// One line of a saved evening, read word by word; every read that fails says which line.
class Line {
public:
    Line(std::string_view text, int number)
        : text(text)
        , number(number) {}

    std::string_view word() {
        const auto start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos) {
            fail();
        }
        const auto end = std::min(text.find(' ', start), text.size());
        at = end;
        return text.substr(start, end - start);
    }
    // A whole number within [lowest, highest].
    std::int64_t integer(std::int64_t lowest = std::numeric_limits<std::int64_t>::min(),
                         std::int64_t highest = std::numeric_limits<std::int64_t>::max()) {
        const std::string_view digits = word();
        std::int64_t value = 0;
        const auto [rest, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || rest != digits.data() + digits.size() || value < lowest ||
            value > highest) {
            fail();
        }
        return value;
    }
    std::int32_t card() { return static_cast<std::int32_t>(integer(lowestCard, highestCard)); }
    int boardNumber() { return static_cast<int>(integer(Board::lowest, Board::highest)); }
    // Fails unless nothing but blanks is left.
    void end() const {
        if (!atEnd()) {
            fail();
        }
    }
    PlannedPrize prize() {
        const std::string_view name = word();
        for (PlannedPrize prize : allPlannedPrizes) {
            if (plannedPrizeName(prize) == name) {
                return prize;
            }
        }
        fail();
    }
    // What is left of the line after one blank: a name, which may be empty.
    std::string rest() const {
        return at + 1 < text.size() ? std::string(text.substr(at + 1)) : std::string();
    }
    bool atEnd() const { return text.find_first_not_of(' ', at) == std::string_view::npos; }
    [[noreturn]] void fail() const {
        throw BoardFormatError("la riga " + std::to_string(number) + " («" +
                               std::string(text.substr(0, 40)) + "») non si legge");
    }

private:
    std::string_view text;
    int number;
    std::size_t at = 0;
};

// The rows of a prize: each of the card's rows at most once.
std::vector<int> rowsFrom(std::string_view text, const Line& line) {
    std::vector<int> rows;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find(',', start), text.size());
        int row = 0;
        const auto [rest, error] = std::from_chars(text.data() + start, text.data() + end, row);
        if (error != std::errc() || rest != text.data() + end || row < 1 ||
            row > cards::CardState::rowCount ||
            std::find(rows.begin(), rows.end(), row) != rows.end()) {
            line.fail();
        }
        rows.push_back(row);
        start = end + 1;
    }
    return rows;
}

// A plan names each prize at most once.
std::vector<PlannedPrize> planFrom(Line& line) {
    std::vector<PlannedPrize> plan;
    while (!line.atEnd()) {
        const PlannedPrize prize = line.prize();
        if (std::find(plan.begin(), plan.end(), prize) != plan.end()) {
            line.fail();
        }
        plan.push_back(prize);
    }
    return plan;
}

// Whether the game already has this prize standing for this card.
bool alreadyGiven(const GameRecord& game, PlannedPrize prize, std::int32_t card) {
    const std::vector<const Award*> standing = game.standing();
    return std::any_of(standing.begin(), standing.end(), [&](const Award* award) {
        return award->prize == prize && award->card == card;
    });
}

void writeAward(std::ostream& out, const Award& award) {
    out << "premio " << plannedPrizeName(award.prize) << ' ' << award.card << ' ';
    for (std::size_t index = 0; index < award.rows.size(); ++index) {
        out << (index ? "," : "") << award.rows[index];
    }
    out << ' ' << award.atNumber << ' ' << award.time << ' ' << nameOnOneLine(award.name) << '\n';
    if (award.withdrawn) {
        out << "ritirato " << *award.withdrawn << '\n';
    }
}

// "prezzo 50", "trattenuta 1000", then a line a prize: "valore ambo quota 1000", "valore ambo
// fisso 2500", "valore tombola merce 4000 cesto natalizio".
void writeMoney(std::ostream& out, const GameMoney& money) {
    if (money.price) {
        out << "prezzo " << *money.price << '\n';
    }
    if (money.kept) {
        out << "trattenuta " << money.kept << '\n';
    }
    for (const auto& [prize, worth] : money.worths) {
        out << "valore " << plannedPrizeName(prize) << ' ';
        switch (worth.kind) {
        case PrizeWorth::Kind::share:
            out << "quota " << worth.share;
            break;
        case PrizeWorth::Kind::fixed:
            out << "fisso " << worth.amount;
            break;
        case PrizeWorth::Kind::goods:
            out << "merce " << worth.amount << ' ' << worth.goods;
            break;
        }
        out << '\n';
    }
}

// A prize's worth from the rest of its line: its kind, then its share, amount or goods.
PrizeWorth worthFrom(Line& line) {
    const std::string_view kind = line.word();
    PrizeWorth worth;
    if (kind == "quota") {
        worth.share = static_cast<BasisPoints>(line.integer(0, wholePool));
        line.end();
    } else if (kind == "fisso") {
        worth.kind = PrizeWorth::Kind::fixed;
        worth.amount = line.integer(0, largestAmount);
        line.end();
    } else if (kind == "merce") {
        worth.kind = PrizeWorth::Kind::goods;
        worth.amount = line.integer(0, largestAmount);
        worth.goods = line.rest();
    } else {
        line.fail();
    }
    return worth;
}

// "vendute 1 200 301 350 360 360": each range's first and last card, in ascending order, apart
// from the one before it. The earlier version wrote one range.
CardsSold soldFrom(Line& line) {
    std::vector<CardRange> ranges;
    do {
        const std::int64_t after =
            ranges.empty() ? lowestCard : std::int64_t{ranges.back().last} + 1;
        if (ranges.size() == CardsSold::mostRanges || after > highestCard) {
            line.fail();
        }
        const auto first = static_cast<std::int32_t>(line.integer(after, highestCard));
        const auto last = static_cast<std::int32_t>(line.integer(first, highestCard));
        ranges.push_back({first, last});
    } while (!line.atEnd());
    try {
        return CardsSold(std::move(ranges));
    } catch (const CardsSoldError&) {
        line.fail();
    }
}

void writeEvent(std::ostream& out, const DrawEvent& event) {
    out << (event.correction ? "tolto " : "estratto ") << event.number << ' ' << event.time << '\n';
}

} // namespace

Evening::Evening()
    : games(1) {}

void Evening::setPlace(std::string place) {
    where = nameOnOneLine(std::move(place));
}

const std::string& Evening::placeOf(std::size_t game) const {
    const std::optional<Closing>& closing = games.at(game).closing();
    return closing ? closing->place : where;
}

void Evening::closeGame(std::int64_t time) {
    current().close(time, where);
}

void Evening::newGame(std::int64_t time) {
    if (!current().closing()) {
        closeGame(time);
    }
    GameRecord next(current().plan());
    next.setMoney(current().money());
    next.setSold(current().sold());
    games.push_back(std::move(next));
}

// Each prize stands among the steps of the draw where it was given, and its withdrawal, if
// any, right after it.
std::string Evening::toText() const {
    std::ostringstream out;
    out << header << '\n';
    if (!where.empty()) {
        out << "luogo " << where << '\n';
    }
    for (const GameRecord& game : games) {
        out << "partita\nprogramma";
        for (PlannedPrize prize : game.plan()) {
            out << ' ' << plannedPrizeName(prize);
        }
        out << '\n';
        if (game.sold().isSet()) {
            out << "vendute";
            for (const CardRange& range : game.sold().ranges()) {
                out << ' ' << range.first << ' ' << range.last;
            }
            out << '\n';
        }
        writeMoney(out, game.money());
        const std::vector<DrawEvent>& events = game.events();
        std::size_t written = 0;
        for (const Award& award : game.awards()) {
            for (; written < award.drawSteps && written < events.size(); ++written) {
                writeEvent(out, events[written]);
            }
            writeAward(out, award);
        }
        for (; written < events.size(); ++written) {
            writeEvent(out, events[written]);
        }
        if (game.closing()) {
            out << "chiusa " << game.closing()->time << ' ' << game.closing()->place << '\n';
        }
    }
    return out.str();
}

Evening Evening::fromText(std::string_view text) {
    if (text.substr(0, earlierHeader.size()) == earlierHeader) {
        const Board earlier = Board::fromText(text);
        Evening evening;
        for (int number : earlier.order()) {
            evening.current().mark(number, 0); // the earlier program kept no times
        }
        return evening;
    }
    const bool unordered = text.substr(0, unorderedHeader.size()) == unorderedHeader;
    if ((!unordered && text.substr(0, header.size()) != header) || text.size() == header.size() ||
        text[header.size()] != '\n') {
        throw BoardFormatError("il file non è un tabellone di Verifica cartelle");
    }
    if (text.back() != '\n') {
        throw BoardFormatError("il file è interrotto a metà di una riga");
    }
    Evening evening;
    evening.games.clear();
    int number = 1;
    for (std::size_t start = header.size() + 1; start < text.size(); ++number) {
        const std::size_t end = text.find('\n', start);
        Line line(text.substr(start, end - start), number + 1);
        start = end + 1;
        const std::string_view kind = line.word();
        if (kind == "partita") {
            line.end();
            if (evening.games.size() == mostGames) {
                throw BoardFormatError("il file ha più di " + std::to_string(mostGames) +
                                       " partite");
            }
            evening.games.emplace_back(std::vector<PlannedPrize>{});
            continue;
        }
        if (kind == "luogo" && evening.games.empty() && evening.where.empty()) {
            evening.setPlace(line.rest());
            continue;
        }
        if (evening.games.empty()) {
            line.fail();
        }
        GameRecord& game = evening.games.back();
        if (game.closing()) {
            line.fail(); // nothing follows a game's closing but the next game
        }
        if (kind == "programma") {
            if (!game.events().empty() || !game.awards().empty() || game.money() != GameMoney{} ||
                game.sold().isSet()) {
                line.fail();
            }
            game = GameRecord(planFrom(line));
        } else if (kind == "vendute" && !game.sold().isSet()) {
            game.restoreSold(soldFrom(line));
        } else if (kind == "prezzo" || kind == "trattenuta" || kind == "valore") {
            // Set before the game's draw, as the plan is.
            if (!game.events().empty() || !game.awards().empty()) {
                line.fail();
            }
            GameMoney money = game.money();
            if (kind == "prezzo" && !money.price) {
                money.price = line.integer(0, largestPrice);
                line.end();
            } else if (kind == "trattenuta" && money.kept == 0) {
                money.kept = static_cast<BasisPoints>(line.integer(1, wholePool));
                line.end();
            } else if (kind == "valore") {
                const PlannedPrize prize = line.prize();
                if (money.worths.count(prize)) {
                    line.fail();
                }
                money.worths[prize] = worthFrom(line);
            } else {
                line.fail();
            }
            try {
                game.setMoney(std::move(money));
            } catch (const MoneyError&) {
                line.fail(); // shares beyond the pool
            }
        } else if (kind == "estratto" || kind == "tolto") {
            const int drawn = line.boardNumber();
            const std::int64_t time = line.integer();
            line.end();
            const bool changed =
                kind == "estratto" ? game.mark(drawn, time) : game.takeBack(drawn, time);
            if (!changed) {
                line.fail();
            }
        } else if (kind == "premio") {
            Award award{line.prize(), 0, {}, 0, {}, 0, 0, std::nullopt};
            award.card = line.card();
            award.rows = rowsFrom(line.word(), line);
            award.atNumber = line.boardNumber();
            award.time = line.integer();
            award.name = line.rest();
            if (alreadyGiven(game, award.prize, award.card)) {
                line.fail();
            }
            const std::vector<DrawEvent>& events = game.events();
            award.drawSteps =
                unordered ? static_cast<std::size_t>(std::count_if(
                                events.begin(), events.end(),
                                [&](const DrawEvent& event) { return event.time <= award.time; }))
                          : events.size();
            game.restore(std::move(award));
        } else if (kind == "chiusa" && !unordered) {
            const std::int64_t time = line.integer();
            game.restoreClosing({time, nameOnOneLine(line.rest())});
        } else if (kind == "ritirato" && !unordered) {
            const std::int64_t time = line.integer();
            line.end();
            try {
                game.withdrawLast(time);
            } catch (const PrizeError&) {
                line.fail();
            }
        } else {
            line.fail();
        }
    }
    if (evening.games.empty()) {
        throw BoardFormatError("il file non ha nessuna partita");
    }
    return evening;
}

} // namespace game
