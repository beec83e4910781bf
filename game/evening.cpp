#include "game/evening.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <sstream>

namespace game {

namespace {

constexpr std::string_view header = "Verifica cartelle: serata 2";
// Its prizes after the whole draw of their game, and no withdrawn prizes.
constexpr std::string_view unorderedHeader = "Verifica cartelle: serata 1";
constexpr std::string_view earlierHeader = "Verifica cartelle: tabellone 1";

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
    std::int64_t integer() {
        const std::string_view digits = word();
        std::int64_t value = 0;
        const auto [rest, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || rest != digits.data() + digits.size()) {
            fail();
        }
        return value;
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

std::vector<int> rowsFrom(std::string_view text, const Line& line) {
    std::vector<int> rows;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find(',', start), text.size());
        int row = 0;
        const auto [rest, error] = std::from_chars(text.data() + start, text.data() + end, row);
        if (error != std::errc() || rest != text.data() + end || row < 1 || row > 3) {
            line.fail();
        }
        rows.push_back(row);
        start = end + 1;
    }
    return rows;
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

void writeEvent(std::ostream& out, const DrawEvent& event) {
    out << (event.correction ? "tolto " : "estratto ") << event.number << ' ' << event.time << '\n';
}

} // namespace

Evening::Evening()
    : games(1) {}

void Evening::setPlace(std::string place) {
    where = nameOnOneLine(std::move(place));
}

void Evening::newGame() {
    GameRecord next(current().plan());
    if (const auto sold = current().sold()) {
        next.setSold(sold->first, sold->second);
    }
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
        if (const auto sold = game.sold()) {
            out << "vendute " << sold->first << ' ' << sold->second << '\n';
        }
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
        if (kind == "programma") {
            if (!game.events().empty() || !game.awards().empty()) {
                line.fail();
            }
            std::vector<PlannedPrize> plan;
            while (!line.atEnd()) {
                plan.push_back(line.prize());
            }
            game = GameRecord(plan);
        } else if (kind == "vendute") {
            const std::int64_t first = line.integer();
            game.setSold(static_cast<std::int32_t>(first),
                         static_cast<std::int32_t>(line.integer()));
        } else if (kind == "estratto" || kind == "tolto") {
            const std::int64_t drawn = line.integer();
            if (drawn < Board::lowest || drawn > Board::highest) {
                line.fail();
            }
            const std::int64_t time = line.integer();
            const bool changed =
                kind == "estratto" ? game.mark(int(drawn), time) : game.takeBack(int(drawn), time);
            if (!changed) {
                line.fail();
            }
        } else if (kind == "premio") {
            Award award{line.prize(), 0, {}, 0, {}, 0, 0, std::nullopt};
            award.card = static_cast<std::int32_t>(line.integer());
            award.rows = rowsFrom(line.word(), line);
            award.atNumber = static_cast<int>(line.integer());
            award.time = line.integer();
            award.name = line.rest();
            const std::vector<DrawEvent>& events = game.events();
            award.drawSteps =
                unordered ? static_cast<std::size_t>(std::count_if(
                                events.begin(), events.end(),
                                [&](const DrawEvent& event) { return event.time <= award.time; }))
                          : events.size();
            game.restore(std::move(award));
        } else if (kind == "ritirato" && !unordered) {
            const std::int64_t time = line.integer();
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
