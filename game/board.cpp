/*
 * Keeps the drawn numbers in two forms, flags for direct lookup and a list in drawing order, which
 * mark, unmark and clear change together. toText writes a header and then one number a line;
 * fromText reads that back strictly, throwing at the first bad line, and rebuilds the board
 * through mark.
 */
#include "game/board.h"

#include "game/ascii_text.h"

#include <algorithm>
#include <charconv>

namespace game {

namespace {

// fromText compares the whole first line with this text, so changing it makes boards saved earlier
// unreadable.
constexpr std::string_view header = "Verifica cartelle: tabellone 1";

} // namespace

void Board::check(int number) {
    if (number < lowest || number > highest) {
        throw std::out_of_range("Il numero " + std::to_string(number) +
                                " non è sul tabellone: i numeri vanno da 1 a 90");
    }
}

void Board::mark(int number) {
    check(number);
    // Marking a number again keeps its first place in the order.
    if (!drawn[number]) {
        drawn[number] = true;
        drawingOrder.push_back(number);
    }
}

void Board::unmark(int number) {
    check(number);
    if (drawn[number]) {
        drawn[number] = false;
        // The flag guarantees that the number is in the list, so find never returns end(), which
        // erase must not be given.
        drawingOrder.erase(std::find(drawingOrder.begin(), drawingOrder.end(), number));
    }
}

void Board::clear() {
    drawn.fill(false);
    drawingOrder.clear();
}

bool Board::isDrawn(int number) const {
    // The range is tested before the array is indexed, so any int may be asked about, unlike in
    // mark and unmark, which throw.
    return number >= lowest && number <= highest && drawn[number];
}

std::optional<int> Board::last() const {
    if (drawingOrder.empty()) {
        return std::nullopt;
    }
    // After an unmark of the latest number this is the one drawn before it.
    return drawingOrder.back();
}

std::string Board::toText() const {
    std::string text(header);
    text += '\n';
    for (int number : drawingOrder) {
        text += std::to_string(number) + '\n';
    }
    return text;
}

Board Board::fromText(std::string_view text) {
    const auto endOfHeader = text.find('\n');
    if (text.substr(0, endOfHeader) != header) {
        throw BoardFormatError("il file non è un tabellone di Verifica cartelle");
    }
    Board board;
    std::size_t lineNumber = 1;
    // A header without its line break makes `at` wrap round to 0; the loop then finds no line
    // break and reports the file as truncated.
    for (std::size_t at = endOfHeader + 1; at < text.size();) {
        ++lineNumber;
        const std::size_t end = text.find('\n', at);
        // toText ends every line with a line break, so a last line without one may be a cut
        // number, such as "1" left of "17".
        if (end == std::string_view::npos) {
            throw BoardFormatError("il file è troncato alla riga " + std::to_string(lineNumber));
        }
        const std::string_view line = text.substr(at, end - at);
        int number = 0;
        const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), number);
        // The whole line must be one number: "7 " and "7x" fail because from_chars stops early. A
        // repeated number fails too, since mark would drop it silently.
        if (line.empty() || error != std::errc() || rest != line.data() + line.size() ||
            number < lowest || number > highest || board.isDrawn(number)) {
            throw BoardFormatError("la riga " + std::to_string(lineNumber) + " («" +
                                   std::string(headOf(line, 20)) +
                                   "») non è un numero estratto valido");
        }
        board.mark(number);
        at = end + 1;
    }
    return board;
}

} // namespace game
