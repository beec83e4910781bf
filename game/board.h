#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// A saved board that cannot be read back: damaged, or not a board at all.
class BoardFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The board (tabellone) of a game: which of the numbers 1 to 90 have been drawn, in the order
// they were drawn, so that the last one is known.
class Board {
public:
    static constexpr int lowest = 1;
    static constexpr int highest = 90;

    // Marks a number as drawn; nothing changes when it already is. Throws std::out_of_range
    // for a number outside 1..90.
    void mark(int number);
    // Takes a number back, as when it was marked by mistake. Throws std::out_of_range outside
    // 1..90.
    void unmark(int number);
    void clear();

    bool isDrawn(int number) const;
    int count() const { return static_cast<int>(drawingOrder.size()); }
    // The last number drawn that is still marked.
    std::optional<int> last() const;
    const std::vector<int>& order() const { return drawingOrder; }

    // The board as text, to be kept in a file: a first line that says what the file is, then
    // the drawn numbers in drawing order, one a line.
    std::string toText() const;
    // Reads what toText() wrote. Throws BoardFormatError, saying what is wrong, for anything
    // else.
    static Board fromText(std::string_view text);

    bool operator==(const Board& other) const { return drawingOrder == other.drawingOrder; }

private:
    static void check(int number);

    std::array<bool, highest + 1> drawn{};
    std::vector<int> drawingOrder;
};

} // namespace game
