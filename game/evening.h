#pragma once

#include "game/game_record.h"

#include <string>
#include <string_view>
#include <vector>

namespace game {

// The games of an evening, in order, the last one in progress, as they are kept in a file: each
// with its plan, the cards sold, its draw with its corrections and the prizes given.
class Evening {
public:
    // One game, with the default plan.
    Evening();

    GameRecord& current() { return games.back(); }
    const GameRecord& current() const { return games.back(); }
    const std::vector<GameRecord>& all() const { return games; }

    // Closes the last game at `time`, with the evening's place: its record stays as it is, and
    // nothing of it changes any more. Throws GameClosedError when it is closed already.
    void closeGame(std::int64_t time);
    // Closes the last game at `time`, unless it is closed already, and opens the next with an
    // empty board, the same plan, money and cards sold. Its plan can be changed until its first
    // prize.
    void newGame(std::int64_t time);
    // Whether the game (0 is the first) is closed: every game but the last one is, and the
    // last one once closed.
    bool isClosed(std::size_t game) const {
        return game + 1 < games.size() || games.at(game).closing().has_value();
    }

    // Where the evening takes place, for the record; empty when not said. Kept on one line.
    const std::string& place() const { return where; }
    void setPlace(std::string place);
    // The place in the game's record: the one it was closed with; the evening's for a game in
    // progress, or closed by a version that did not keep it.
    const std::string& placeOf(std::size_t game) const;

    // The evening as text, a line a fact, in the order they happened.
    std::string toText() const;
    // Reads what toText() wrote, in the very form it writes, so that toText() writes it back
    // byte for byte; an evening of the earlier version, whose prizes follow the
    // whole draw of their game, with each prize placed in the draw by its time; and a board kept
    // by the earliest program (its drawn numbers, without times) as a first game. Throws
    // BoardFormatError, saying what is wrong, for anything else.
    static Evening fromText(std::string_view text);

    bool operator==(const Evening&) const = default;

private:
    std::vector<GameRecord> games;
    std::string where;
};

} // namespace game
