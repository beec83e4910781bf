/*
 * Prints a range of cards by stepping through generated cards and sending each one's numbers to
 * the surface, four cards to a page. The run's size is reserved before the first card, and the
 * document is ended after the last. An exception on the way leaves the loop at once, so endDoc is
 * not reached.
 */
#include "print/card_printer.h"

#include "cards/checked.h"
#include "print/card_number_text.h"
#include "print/generated_cards.h"

#include <stdexcept>
#include <string>

namespace print {

namespace {

// Millimetres: column 9 starts at 40 + 8 * 17 = 176, and row 3 of slot 4 at 18 + 32 + 219 = 269,
// both within A4.
constexpr std::int32_t column1X = 40;
constexpr std::int32_t columnStep = 17;
constexpr std::int32_t row1Y = 18;
constexpr std::int32_t rowStep = 16;
constexpr std::int32_t slotStep = 73;

// Every card sets the font up again, so no card depends on what the previous one left.
void applyCardSetup(PrintSurface& surface) {
    surface.setScaleMode(PrintSurface::millimetres);
    surface.setFontName(cardFontFace);
    surface.setFontSize(cardFontPoints);
    surface.setFontTransparent(true);
    surface.setDrawWidth(1);
}

std::int32_t nextCardNumber(std::int32_t cardNumber) {
    const auto next = cards::checkedAdd(cardNumber, 1);
    if (!next) {
        throw std::overflow_error("Overflow: nessuna cartella dopo la " +
                                  std::to_string(cardNumber));
    }
    return *next;
}

} // namespace

// All three count from 1: row 2, column 3, slot 2 gives x = 74 and y = 16 + 18 + 73 = 107.
Position numberPosition(std::int16_t row, std::int16_t column, std::int16_t slot) {
    return {(column - 1) * columnStep + column1X,
            (row - 1) * rowStep + row1Y + (slot - 1) * slotStep};
}

CardPrinter::CardPrinter(PrintSurface& surface)
    : surface(surface) {}

void CardPrinter::printRange(std::string_view fromText, std::string_view toText) {
    posizione = 1;
    // Read before the first number, so if both texts overflow the error names the field "a".
    const std::int32_t ultima = cardNumberFromText(toText, "a");
    numCartella_ = cardNumberFromText(fromText, "da");
    if (numCartella_ <= ultima) {
        // Counted in 64 bits, since the full 32-bit range holds 4294967296 cards. Pages round up:
        // 9 cards take (9 + 3) / 4 = 3.
        const std::int64_t cards = std::int64_t{ultima} - numCartella_ + 1;
        surface.reserveRun(cards, (cards + slotsPerPage - 1) / slotsPerPage);
    }
    GeneratedCards generated(numCartella_, ultima);
    while (const PlacedCard* cartella = generated.next()) {
        stampa(*cartella);
        ++posizione;
        if (posizione > slotsPerPage) {
            surface.newPage();
            posizione = 1;
        }
        numCartella_ = nextCardNumber(numCartella_);
    }
    surface.endDoc();
}

void CardPrinter::stampa(const PlacedCard& cartella) {
    applyCardSetup(surface);
    for (const PlacedCard::Number& placed : cartella.numbers) {
        surface.setCurrentX(static_cast<float>(placed.at.x));
        surface.setCurrentY(static_cast<float>(placed.at.y));
        surface.printNumber(placed.number);
    }
}

} // namespace print
