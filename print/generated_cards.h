#pragma once

#include "cards/card_block.h"
#include "print/card_printer.h"

#include <QFuture>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

namespace print {

// A card's numbers where they go on the page, row by row and left to right.
struct PlacedCard {
    struct Number {
        std::int16_t number;
        Position at;
    };
    std::array<Number, cards::CardState::rowCount * cards::CardState::numbersPerRow> numbers;
};

// The cards of a run, generated and placed in their slots on Qt's thread pool in blocks, and
// taken one at a time in card order. The run's first card takes the top slot. The cards of a
// run are independent of each other, so the pool makes the blocks ahead of the one being
// taken, a few at most: the run takes the same memory whatever its length.
class GeneratedCards {
public:
    // A whole number of pages, so that every block begins at the top slot.
    static constexpr std::int32_t cardsPerBlock = 64 * CardPrinter::slotsPerPage;

    // The cards from `first` to `last`, both included; none when first > last.
    GeneratedCards(std::int32_t first, std::int32_t last);
    GeneratedCards(const GeneratedCards&) = delete;
    GeneratedCards& operator=(const GeneratedCards&) = delete;

    // The next card, valid until the next call; nullptr after the last card. Where a card
    // overflows, the cards before it come first, and then its overflow is thrown, and thrown
    // again by any later call.
    const PlacedCard* next();

private:
    struct Block {
        std::vector<PlacedCard> cards;
        std::optional<std::overflow_error> overflow; // of the card after the last one
    };
    static Block makeBlock(std::int32_t first, std::int32_t last);
    void submitBlocks();
    bool takeBlock();

    std::int64_t nextFirst; // of the next block to submit
    std::int64_t last;
    std::size_t blocksAtMost;
    std::deque<QFuture<Block>> submitted; // in card order
    Block current;
    std::size_t taken = 0; // cards of the current block already given
};

} // namespace print
