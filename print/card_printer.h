#pragma once

#include "cards/card_state.h"
#include "print/print_surface.h"

#include <cstdint>
#include <string_view>

namespace print {

// Where, in millimetres from the page's top left corner, the number of a card cell goes: row
// 1..3 and column 1..9 of the card, in page slot 1 (top) to 4 (bottom).
struct Position {
    std::int32_t x;
    std::int32_t y;
    bool operator==(const Position&) const = default;
};
Position numberPosition(std::int16_t row, std::int16_t column, std::int16_t slot);

// The font of the cards' numbers.
inline constexpr const char* cardFontFace = "Times New Roman";
inline constexpr float cardFontPoints = 30.0f;

// Prints cards, four to a page one under the other, on a print surface: only their numbers,
// in "Times New Roman" at 30 points.
class CardPrinter {
public:
    static constexpr std::int16_t slotsPerPage = 4;

    CardPrinter(cards::CardState& card, PrintSurface& surface);

    // The print run: every card from the number that `fromText` gives to the one that `toText`
    // gives, both included, in ascending order. A new page follows every fourth card and the
    // end of the document the last. Both texts are read by the rule of cardNumberFromText, the
    // last one first. Before the first card the surface is told the size of the run, and may
    // refuse it. Any failure stops the run at once and propagates; nothing further is
    // requested of the surface then, not even the end of the document.
    void printRange(std::string_view fromText, std::string_view toText);

    // Prints the card that stands in the grid at slot `posizione` of the current page.
    void stampa();

private:
    cards::CardState& card;
    PrintSurface& surface;
    std::int16_t posizione = 1;
};

} // namespace print
