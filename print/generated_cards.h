#pragma once

#include "cards/card_block.h"

#include <QFuture>

#include <cstddef>
#include <cstdint>
#include <deque>

namespace print {

// The cards of a run, generated on Qt's thread pool in blocks and taken one at a time in card
// order. The cards of a run are independent of each other, so the pool generates the blocks
// ahead of the one being taken, a few at most: the run takes the same memory whatever its
// length.
class GeneratedCards {
public:
    static constexpr std::int32_t cardsPerBlock = 256;

    // The cards from `first` to `last`, both included; none when first > last.
    GeneratedCards(std::int32_t first, std::int32_t last);
    GeneratedCards(const GeneratedCards&) = delete;
    GeneratedCards& operator=(const GeneratedCards&) = delete;

    // The grid of the next card, valid until the next call; nullptr after the last card. Where
    // a card overflows, the cards before it come first, and then its overflow is thrown, and
    // thrown again by any later call.
    const cards::CardState::Grid* next();

private:
    void submitBlocks();
    bool takeBlock();

    std::int64_t nextFirst; // of the next block to submit
    std::int64_t last;
    std::size_t blocksAtMost;
    std::deque<QFuture<cards::CardBlock>> submitted; // in card order
    cards::CardBlock current;
    std::size_t taken = 0; // grids of the current block already given
};

} // namespace print
