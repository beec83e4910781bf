#include "game/evening.h"

#include "cards/card_state.h"
#include "game/ascii_text.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <ostream>
#include <set>
#include <sstream>
#include <utility>

namespace game {

namespace {

// Must be as long as unorderedHeader, since fromText() uses header.size() to find the end of
// either one.
constexpr std::string_view header = "Verifica cartelle: serata 2";
// Its prizes after the whole draw of their game, and no withdrawn prizes.
constexpr std::string_view unorderedHeader = "Verifica cartelle: serata 1";
// The same text as the header in board.cpp, whose own reader takes over when a file starts with
// it.
constexpr std::string_view earlierHeader = "Verifica cartelle: tabellone 1";

// Card numbers run from the lowest 32-bit number to the last whose card can be generated.
constexpr std::int64_t lowestCard = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t highestCard = cards::CardState::highestCardNumber;
// Far more games than an evening holds; a file of more is not an evening's.
constexpr std::size_t mostGames = 1000;

// The longest line the writer makes: the cards sold in the most ranges, each of the widest
// numbers, or a line of a name, a place or goods with the longest. Any longer line is damage, and
// is refused before it is read.
constexpr std::size_t longestLine = std::max(
    std::string_view("vendute").size() +
        CardsSold::mostRanges * std::string_view(" -2147483648 -2147483648").size(),
    std::string_view("premio tombolino -2147483648 1,2,3 90 -9223372036854775808 ").size() +
        longestName);

// One line of a saved evening, read word by word as the writer writes it: one blank between
// words, none at the ends of the line, numbers without leading zeros or signs they do not need.
// Every read that fails says which line.
class Line {
public:
    // Keeps a view, not a copy, so the text being read must outlive the Line.
    Line(std::string_view text, int number)
        : text(text)
        , number(number) {}

    // The next word, and the blank after it; empty where a second blank follows, which no
    // reader of a word takes.
    std::string_view word() {
        if (atEnd()) {
            fail();
        }
        const auto end = std::min(text.find(' ', at), text.size());
        const std::string_view found = text.substr(at, end - at);
        at = end + 1;
        return found;
    }
    // A whole number within [lowest, highest], written as the writer writes it.
    std::int64_t integer(std::int64_t lowest = std::numeric_limits<std::int64_t>::min(),
                         std::int64_t highest = std::numeric_limits<std::int64_t>::max()) {
        const std::string_view digits = word();
        std::int64_t value = 0;
        const auto [rest, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || rest != digits.data() + digits.size() || value < lowest ||
            value > highest || std::to_string(value) != digits) {
            fail();
        }
        return value;
    }
    std::int32_t card() { return static_cast<std::int32_t>(integer(lowestCard, highestCard)); }
    int boardNumber() { return static_cast<int>(integer(Board::lowest, Board::highest)); }
    // Fails unless the line ended with the last word read.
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
    // What is left of the line after the blank that ended the last word, as it is.
    std::string rest() {
        if (atEnd()) {
            fail();
        }
        std::string found(text.substr(at));
        at = text.size() + 1;
        return found;
    }
    // The rest of the line as a name is kept (nameOnOneLine()): it may be empty.
    std::string name() {
        std::string found = rest();
        if (found != nameOnOneLine(found)) {
            fail();
        }
        return found;
    }
    bool atEnd() const { return at > text.size(); }
    // Says the line's first 40 bytes, cut at the start of a character.
    [[noreturn]] void fail() const {
        throw BoardFormatError("la riga " + std::to_string(number) + " («" +
                               std::string(headOf(text, 40)) + "») non si legge");
    }

private:
    std::string_view text;
    int number;
    std::size_t at = 0; // where the next word starts; past the end once the line is read
};

// The rows of a prize: each of the card's rows at most once.
std::vector<int> rowsFrom(std::string_view text, const Line& line) {
    std::vector<int> rows;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find(',', start), text.size());
        int row = 0;
        const auto [rest, error] = std::from_chars(text.data() + start, text.data() + end, row);
        if (error != std::errc() || rest != text.data() + end || end - start != 1 || row < 1 ||
            row > cards::CardState::rowCount ||
            std::find(rows.begin(), rows.end(), row) != rows.end()) {
            line.fail();
        }
        rows.push_back(row);
        start = end + 1;
    }
    return rows;
}

// A plan names one prize at least, each at most once.
std::vector<PlannedPrize> planFrom(Line& line) {
    if (line.atEnd()) {
        line.fail();
    }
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

// The name goes last because it may hold blanks: the reader takes the other values word by word
// and the remainder as the name.
void writeAward(std::ostream& out, const Award& award) {
    out << "premio " << plannedPrizeName(award.prize) << ' ' << award.card << ' ';
    for (std::size_t index = 0; index < award.rows.size(); ++index) {
        out << (index ? "," : "") << award.rows[index];
    }
    out << ' ' << award.atNumber << ' ' << award.time << ' ' << nameOnOneLine(award.name) << '\n';
    // Has to follow its own award at once, since the reader withdraws the last award still
    // standing; written later, it could hit another one.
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
    // Zero is not written, because the reader takes 0 as not yet set and accepts only 1 or more.
    // The price is optional instead, so a price of 0 is written.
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
        worth.goods = line.name();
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

// Reads the lines of an evening's games, one at a time, in the order the writer writes them.
class EveningReader {
public:
    explicit EveningReader(bool unordered)
        : unordered(unordered) {}

    void read(Line& line) {
        const std::string_view kind = line.word();
        const std::string_view before = std::exchange(previous, kind);
        if (kind == "partita") {
            startGame(line);
        } else if (kind == "luogo" && games.empty() && place.empty()) {
            place = line.name();
        } else if (games.empty()) {
            line.fail();
        } else if (!planned) {
            // Each game's plan comes right after it begins.
            if (kind != "programma") {
                line.fail();
            }
            games.back() = GameRecord(planFrom(line));
            planned = true;
        } else if (games.back().closing()) {
            line.fail(); // nothing follows a game's closing but the next game
        } else {
            readFact(line, kind, before);
        }
    }

    // The games read, once the file has ended.
    std::vector<GameRecord> takeGames() {
        if (games.empty()) {
            throw BoardFormatError("il file non ha nessuna partita");
        }
        if (!planned) {
            throw BoardFormatError("il file finisce prima del programma dell'ultima partita");
        }
        return std::move(games);
    }
    const std::string& where() const { return place; }

private:
    void startGame(Line& line) {
        line.end();
        if (!games.empty() && !planned) {
            line.fail(); // the game before has no plan
        }
        if (games.size() == mostGames) {
            throw BoardFormatError("il file ha più di " + std::to_string(mostGames) + " partite");
        }
        games.emplace_back();
        planned = false;
        reached = 0;
        standing.clear();
    }

    // A fact of a game after its plan: its cards sold and money, its draw, its prizes and its
    // closing.
    void readFact(Line& line, std::string_view kind, std::string_view before) {
        GameRecord& game = games.back();
        const int order = factOrder(kind);
        if (order < reached) {
            line.fail(); // out of the order the writer keeps
        }
        reached = order;
        if (kind == "vendute" && !game.sold().isSet()) {
            game.restoreSold(soldFrom(line));
        } else if (kind == "prezzo" || kind == "trattenuta" || kind == "valore") {
            readMoney(line, kind, game);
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
            readAward(line, game);
        } else if (kind == "chiusa" && !unordered) {
            const std::int64_t time = line.integer();
            game.restoreClosing({time, line.name()});
        } else if (kind == "ritirato" && !unordered && before == "premio") {
            // Written right after the prize it withdraws, which is the last one standing.
            const std::int64_t time = line.integer();
            line.end();
            const Award& withdrawn = game.withdrawLast(time);
            standing.erase({withdrawn.prize, withdrawn.card});
        } else {
            line.fail();
        }
    }

    // Where a fact stands among a game's lines: its cards sold, its price, the part kept, the
    // prizes' worths, then its draw with its prizes, and its closing.
    static int factOrder(std::string_view kind) {
        constexpr std::string_view before[] = {"vendute", "prezzo", "trattenuta", "valore"};
        const auto found = std::find(std::begin(before), std::end(before), kind);
        return found != std::end(before) ? static_cast<int>(found - std::begin(before))
               : kind == "chiusa"        ? 5
                                         : 4;
    }

    // Each once, the worths in the order of the prizes.
    static void readMoney(Line& line, std::string_view kind, GameRecord& game) {
        GameMoney money = game.money();
        if (kind == "prezzo" && !money.price) {
            money.price = line.integer(0, largestPrice);
            line.end();
        } else if (kind == "trattenuta" && money.kept == 0) {
            money.kept = static_cast<BasisPoints>(line.integer(1, wholePool));
            line.end();
        } else if (kind == "valore") {
            const PlannedPrize prize = line.prize();
            if (!money.worths.empty() && prize <= money.worths.rbegin()->first) {
                line.fail();
            }
            money.worths[prize] = worthFrom(line);
        } else {
            line.fail();
        }
        game.setMoney(std::move(money)); // refuses shares beyond the pool
    }

    // A prize of the plan, once to a card. In a file of the earlier version, the prizes follow
    // the whole draw: each takes its place in it by its time, not before the prize before it.
    void readAward(Line& line, GameRecord& game) {
        Award award{line.prize(), 0, {}, 0, {}, 0, 0, std::nullopt};
        award.card = line.card();
        award.rows = rowsFrom(line.word(), line);
        award.atNumber = line.boardNumber();
        award.time = line.integer();
        // The earlier version kept a name as it was typed, but for its line breaks.
        award.name = unordered ? nameOnOneLine(line.rest()) : line.name();
        const std::vector<PlannedPrize>& plan = game.plan();
        if (std::find(plan.begin(), plan.end(), award.prize) == plan.end() ||
            standing.contains({award.prize, award.card})) {
            line.fail();
        }
        const std::vector<DrawEvent>& events = game.events();
        award.drawSteps =
            unordered ? static_cast<std::size_t>(std::count_if(
                            events.begin(), events.end(),
                            [&](const DrawEvent& event) { return event.time <= award.time; }))
                      : events.size();
        // By their times, the prizes stand in the draw in the order they were given, as the
        // writer keeps them: one placed before the prize before it would move on the next save.
        if (!game.awards().empty() && award.drawSteps < game.awards().back().drawSteps) {
            line.fail();
        }
        standing.insert({award.prize, award.card});
        game.restore(std::move(award));
    }

    bool unordered;
    std::vector<GameRecord> games;
    std::string place;
    int reached = 0;           // the order of the last game's last fact
    bool planned = false;      // whether the last game has its plan yet
    std::string_view previous; // the kind of the line before
    // The last game's prizes standing, each to its card: looked up, not searched, so that a
    // file of many prizes is read in the time of its length.
    std::set<std::pair<PlannedPrize, std::int32_t>> standing;
};

// What the writer makes of the evening read is the file itself, or the file is damaged: a form
// of it the writer never makes would be changed by the next save. Names the first line apart.
void checkWrittenBack(std::string_view text, std::string_view written) {
    int number = 1;
    for (std::size_t start = 0; start < text.size(); ++number) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end + 1 - start);
        if (written.substr(start, line.size()) != line) {
            Line(line.substr(0, line.size() - 1), number).fail();
        }
        start = end + 1;
    }
    if (written.size() != text.size()) {
        throw BoardFormatError("il file finisce alla riga " + std::to_string(number - 1) +
                               ", prima di quanto il programma vi scrive");
    }
}

} // namespace

// One game exists from the start because current() takes the back of the vector, which must not be
// empty.
Evening::Evening()
    : games(1) {}

// A line break inside the place would split its line in the saved text, hence the cleaning before
// it is stored.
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
    EveningReader reader(unordered);
    int number = 2;
    for (std::size_t start = header.size() + 1; start < text.size(); ++number) {
        const std::size_t end = text.find('\n', start);
        Line line(text.substr(start, end - start), number);
        if (end - start > longestLine) {
            throw BoardFormatError("la riga " + std::to_string(number) +
                                   " è più lunga di qualsiasi riga che il programma scriva");
        }
        start = end + 1;
        // A fact that the game refuses is damage too: the line says which.
        try {
            reader.read(line);
        } catch (const PrizeError&) {
            line.fail();
        } catch (const GameClosedError&) {
            line.fail();
        } catch (const MoneyError&) {
            line.fail();
        } catch (const CardsSoldError&) {
            line.fail();
        }
    }
    Evening evening;
    evening.games = reader.takeGames();
    evening.setPlace(reader.where());
    if (!unordered) {
        checkWrittenBack(text, evening.toText());
    }
    return evening;
}

} // namespace game
